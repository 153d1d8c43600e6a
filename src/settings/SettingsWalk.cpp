// The settings walk on Timer1.
#include "core/Form.h"

namespace isdnta {

// Until the read-back is built the walk hands Timer1 straight back to the
// scan, whose next step closes the port and ends the run.
void TForm1::GetSetCMD() {
    Timer1.setEnabled(false);
    setTimerHandler(Timer1, "Timer1Timer", &TForm1::Timer1Timer);
    Timer1.setInterval(100);
    Timer1.setEnabled(true);
}

}  // namespace isdnta
