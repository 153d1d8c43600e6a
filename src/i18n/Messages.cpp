#include "i18n/Messages.h"

namespace isdnta {

namespace {

// One table per language set: entries 0 to 19 (entry 3 is never filled),
// then the layout shift in pixels.
// English
const MessageSet kEnglish = {
    {"Detecting COM",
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
     "%s: at most %d characters, without line breaks or control characters.",
     "These ports could not be opened, and the adapter may be on one of them:",
     "COM%d (%s): no permission to use this device. Add your user to the group \"%s\", then "
     "log out and log in again.",
     "COM%d (%s): in use by another program, %s (process %d). Close it and detect again.",
     "COM%d (%s): in use by another program. Close it and detect again."},
    0};

// Spanish
const MessageSet kSpanish = {
    {"Detectando COM",
     "Seleccione PUERTO COM y FICHERO, y pulse en [ACTUALIZAR]",
     "      Error en la Detección del Módem\rPulse en [PUERTO COM] y después en Detectar Módem",
     nullptr,
     "Detectando Módem ....",
     "ERROR en la Actualización",
     "Actualización realizada. ¡Gracias!",
     "Inicializando, por favor, espere ...",
     "Actualizando, por favor, espere ...",
     "Cargando",
     "Inicialización realizada, espere para actualización...",
     "Actualización realizada, espere inicialización de la tarjeta....",
     "Fichero no encontrado",
     "Módem no Encontrado",
     "Erasing .......",
     "%s: como máximo %d caracteres, sin saltos de línea ni caracteres de control.",
     "No se pudieron abrir estos puertos, y el módem puede estar en uno de ellos:",
     "COM%d (%s): no tiene permiso para usar este dispositivo. Añada su usuario al grupo "
     "\"%s\" y después cierre la sesión y vuelva a iniciarla.",
     "COM%d (%s): lo está usando otro programa, %s (proceso %d). Ciérrelo y vuelva a detectar "
     "el módem.",
     "COM%d (%s): lo está usando otro programa. Ciérrelo y vuelva a detectar el módem."},
    60};

// Norwegian
const MessageSet kNorwegian = {
    {"Søker etter modem",
     "Velg KOMMUNIKASJONSUTGANG og FIL, trykk [Oppgrader]..",
     "      søke etter modemet FEIL\rKlikk [Kommunikasjonsutgang] for å søke etter modemet.",
     nullptr,
     "Søker etter modem ....",
     "Oppgrader FEIL.",
     "Oppgraderingen er ferdig !!",
     "Initialiserer nå, vennligst vent ....",
     "Oppgraderer nå, vennligst vent ....",
     "Laster fil",
     "Initialiseringen er ferdig, vent på oppgradering...",
     "Oppgraderingen er ferdig. Vennligst vent....",
     "Fant ikke filen ?!",
     "Modem FEIL",
     "Erasing .......",
     "%s: høyst %d tegn, uten linjeskift eller kontrolltegn.",
     "Disse portene kunne ikke åpnes, og modemet kan være koblet til en av dem:",
     "COM%d (%s): du har ikke tilgang til denne enheten. Legg brukeren din til i gruppen "
     "\"%s\", og logg deretter ut og inn igjen.",
     "COM%d (%s): brukes av et annet program, %s (prosess %d). Lukk programmet og søk etter "
     "modemet på nytt.",
     "COM%d (%s): brukes av et annet program. Lukk programmet og søk etter modemet på nytt."},
    70};

// Dutch
const MessageSet kDutch = {
    {"ISDN TA wordt gedetecteerd",
     "Selecteer de COM poort en Bestand, Druk op [Update]...",
     "                        Modem error\rDruk op [COM poort] om de ISDN Adapter te detecteren",
     nullptr,
     "ISDN TA wordt gedetecteerd ....",
     "Update ERROR.",
     "Update is klaar. Bedankt !!",
     "Init van TA wacht a.u.b.",
     "Updaten van TA wacht a.u.b.",
     "Laden",
     "Init klaar, wacht voor update...",
     "Update is klaar. Wacht totdat de TA gereset is",
     "Bestand niet gevonden ?!",
     "Modem Error",
     "Erasing .......",
     "%s: ten hoogste %d tekens, zonder regeleinden of stuurtekens.",
     "Deze poorten konden niet worden geopend; de ISDN TA kan op een ervan zijn aangesloten:",
     "COM%d (%s): geen toestemming om dit apparaat te gebruiken. Voeg uw gebruiker toe aan de "
     "groep \"%s\" en meld u daarna af en opnieuw aan.",
     "COM%d (%s): in gebruik door een ander programma, %s (proces %d). Sluit dat programma en "
     "detecteer de ISDN TA opnieuw.",
     "COM%d (%s): in gebruik door een ander programma. Sluit dat programma en detecteer de ISDN "
     "TA opnieuw."},
    20};

// Traditional Chinese
const MessageSet kChineseTraditional = {
    {"偵測通信埠",
     "選擇通信埠和更新檔,按[更新]...",
     "      偵測數據機失敗\r按[通訊埠]左鍵偵測數據機.",
     nullptr,
     "偵測數據機中....",
     "更新錯誤 ....",
     "更新完成 .謝謝您 !!",
     "更新初始化中請稍待 ....",
     "更新中請稍待 ....",
     "更新中",
     "更新初始化完成,等待更新檔輸入...",
     "更新檔輸入完成,重新設定數據機中,請稍待....",
     "檔案錯誤 ?!",
     "數據機錯誤",
     "清除中......",
     "%s: 最多 %d 個字元，不可含換行或控制字元。",
     "下列通訊埠無法開啟，數據機可能接在其中一個埠上：",
     "COM%d (%s)：沒有使用此裝置的權限。請將您的使用者帳號加入「%s」群組，然後登出再重新登入。",
     "COM%d (%s)：目前由其他程式（%s，處理程序 %d）使用中。請關閉該程式後重新偵測數據機。",
     "COM%d (%s)：目前由其他程式使用中。請關閉該程式後重新偵測數據機。"},
    0};

// Simplified Chinese
const MessageSet kChineseSimplified = {
    {"连接至调制解调器",
     "选择端口和升级文件，然后按升级韧件...",
     "      连接至调制解调器出错\r确认[端口]连接至调制解调器.",
     nullptr,
     "连接至调制解调器 ....",
     "升级韧件出错.",
     "升级完成!谢谢!!",
     "正在初始化，请稍等....",
     "正在升级，请稍等 ....",
     "加载文件",
     "完成初始化，准备升级...",
     "完成升级，请重新设置....",
     "文件未找到",
     "调制解调器出错",
     "Erasing .......",
     "%s：最多 %d 个字符，不能包含换行符或控制字符。",
     "以下端口无法打开，调制解调器可能连接在其中某个端口上：",
     "COM%d (%s)：没有使用此设备的权限。请将当前用户加入“%s”组，然后注销并重新登录。",
     "COM%d (%s)：正被其他程序（%s，进程 %d）占用。请关闭该程序后重新检测调制解调器。",
     "COM%d (%s)：正被其他程序占用。请关闭该程序后重新检测调制解调器。"},
    0};

}  // namespace

const MessageSet& messageSet(LangSet set) {
    // In the order of LangSet.
    static const MessageSet* const sets[] = {
        &kEnglish, &kSpanish, &kNorwegian, &kDutch, &kChineseTraditional, &kChineseSimplified};
    return *sets[static_cast<int>(set)];
}

}  // namespace isdnta
