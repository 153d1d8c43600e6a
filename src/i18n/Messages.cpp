#include "i18n/Messages.h"

namespace isdnta {

namespace {

// One table per language set: entries 0 to 15 (entry 3 is never filled),
// then the layout shift in pixels.
// English
const MessageSet kEnglish = {
    {"Detecting COM", "Select COM PORT and FILE,Press [UPGRADE]...",
     "      Modem detect error\rClick [COM PORT] to detect again.", nullptr, "Detecting MODEM ....",
     "UPGRADE ERROR.", "Upgrade over . Thank you !!", "Initial now please wait ....",
     "Upgrade now please wait ....", "Loading", "Initial over,wait for upgrade...",
     "Upgrade over,wait for reset card....", "File not found ?!", "Modem Error", "Erasing .......",
     "%s: at most %d characters, without line breaks or control characters."},
    0};

// Spanish
const MessageSet kSpanish = {
    {"Detectando COM", "Seleccione PUERTO COM y FICHERO, y pulse en [ACTUALIZAR]",
     "      Error en la Detección del Módem\rPulse en [PUERTO COM] y después en Detectar Módem",
     nullptr, "Detectando Módem ....", "ERROR en la Actualización",
     "Actualización realizada. ¡Gracias!", "Inicializando, por favor, espere ...",
     "Actualizando, por favor, espere ...", "Cargando",
     "Inicialización realizada, espere para actualización...",
     "Actualización realizada, espere inicialización de la tarjeta....", "Fichero no encontrado",
     "Módem no Encontrado", "Erasing .......",
     "%s: como máximo %d caracteres, sin saltos de línea ni caracteres de control."},
    60};

// Norwegian
const MessageSet kNorwegian = {
    {"Søker etter modem", "Velg KOMMUNIKASJONSUTGANG og FIL, trykk [Oppgrader]..",
     "      søke etter modemet FEIL\rKlikk [Kommunikasjonsutgang] for å søke etter modemet.",
     nullptr, "Søker etter modem ....", "Oppgrader FEIL.", "Oppgraderingen er ferdig !!",
     "Initialiserer nå, vennligst vent ....", "Oppgraderer nå, vennligst vent ....", "Laster fil",
     "Initialiseringen er ferdig, vent på oppgradering...",
     "Oppgraderingen er ferdig. Vennligst vent....", "Fant ikke filen ?!", "Modem FEIL",
     "Erasing .......", "%s: høyst %d tegn, uten linjeskift eller kontrolltegn."},
    70};

// Dutch
const MessageSet kDutch = {
    {"ISDN TA wordt gedetecteerd", "Selecteer de COM poort en Bestand, Druk op [Update]...",
     "                        Modem error\rDruk op [COM poort] om de ISDN Adapter te detecteren",
     nullptr, "ISDN TA wordt gedetecteerd ....", "Update ERROR.", "Update is klaar. Bedankt !!",
     "Init van TA wacht a.u.b.", "Updaten van TA wacht a.u.b.", "Laden",
     "Init klaar, wacht voor update...", "Update is klaar. Wacht totdat de TA gereset is",
     "Bestand niet gevonden ?!", "Modem Error", "Erasing .......",
     "%s: ten hoogste %d tekens, zonder regeleinden of stuurtekens."},
    20};

// Traditional Chinese
const MessageSet kChineseTraditional = {
    {"偵測通信埠", "選擇通信埠和更新檔,按[更新]...",
     "      偵測數據機失敗\r按[通訊埠]左鍵偵測數據機.", nullptr, "偵測數據機中....",
     "更新錯誤 ....", "更新完成 .謝謝您 !!", "更新初始化中請稍待 ....", "更新中請稍待 ....",
     "更新中", "更新初始化完成,等待更新檔輸入...", "更新檔輸入完成,重新設定數據機中,請稍待....",
     "檔案錯誤 ?!", "數據機錯誤", "清除中......", "%s: 最多 %d 個字元，不可含換行或控制字元。"},
    0};

// Simplified Chinese
const MessageSet kChineseSimplified = {
    {"连接至调制解调器", "选择端口和升级文件，然后按升级韧件...",
     "      连接至调制解调器出错\r确认[端口]连接至调制解调器.", nullptr, "连接至调制解调器 ....",
     "升级韧件出错.", "升级完成!谢谢!!", "正在初始化，请稍等....", "正在升级，请稍等 ....",
     "加载文件", "完成初始化，准备升级...", "完成升级，请重新设置....", "文件未找到",
     "调制解调器出错", "Erasing .......", "%s：最多 %d 个字符，不能包含换行符或控制字符。"},
    0};

}  // namespace

const MessageSet& messageSet(LangSet set) {
    // In the order of LangSet.
    static const MessageSet* const sets[] = {
        &kEnglish, &kSpanish, &kNorwegian, &kDutch, &kChineseTraditional, &kChineseSimplified};
    return *sets[static_cast<int>(set)];
}

}  // namespace isdnta
