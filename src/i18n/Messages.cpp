#include "i18n/Messages.h"

namespace isdnta {

namespace {
const MessageSet kEnglish = {{
                                 "Detecting COM",
                                 "Select COM PORT and FILE,Press [UPGRADE]...",
                                 "      Modem detect error\rClick [COM PORT] to detect again.",
                                 nullptr,
                                 "Detecting MODEM ....",
                                 "UPGRADE ERROR.",
                                 "Upgrade over . Thank you !!",
                                 "Initial now please wait ....",
                                 "Upgrade now please wait ....",
                                 "Loading",
                                 "Initial over,wait for upgrade...",
                                 "Upgrade over,wait for reset card....",
                                 "File not found ?!",
                                 "Modem Error",
                                 "Erasing .......",
                             },
                             0};
}  // namespace

const MessageSet& messageSet(LangSet set) {
    switch (set) {
        default:
            return kEnglish;
    }
}

}  // namespace isdnta
