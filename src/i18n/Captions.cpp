/*
 * Supplies the fixed texts that a caller puts on the controls, as read-only tables held for the
 * life of the program. captionSet() maps a LangSet to one full table of captions and hints, with
 * English as the fallback. chineseOptionTexts() is a separate path: it gives a short list of rows
 * that each name a control, so its caller works row by row and not field by field. Neither
 * function touches a control or keeps any state, so they can be called in any order and as often
 * as needed. Both hand out references to shared tables, not copies.
 */
#include "i18n/Captions.h"

namespace isdnta {

namespace {

// One table per language set. A null speed-button hint repeats the hint of
// Label1 (detect) or Edit1 (file).
// English
const CaptionSet kEnglish = {
    .tabUpgrade = "UPGRADE",
    .tabSetting = "TA SETTING",
    .label1 = "COM PORT:",
    .label3 = "Upgrade File:",
    .label4 = "Progress:",
    .upgrade = "Upgrade",
    .cancel = "Cancel",
    .ok = "OK",
    .button4 = "Setting now, Please wait........................",
    .panel13 = "Modem",
    .panel5 = "Version",
    .panel11 = "OLD",
    .panel12 = "NEW",
    .label5 = "Country Type:",
    .setPots = "POTS SETTING",
    .label8 = "Dial Standby:",
    .label9 = "sec",
    .callC = "Call Type",
    .callC0 = "Speech",
    .callC1 = "3.1K Audio",
    .pots1 = "POTS1",
    .pots2 = "POTS2",
    .firstHeading = "",
    .msnLabel = "MSN:",
    .sadLabel = "SAD:",
    .secondHeading = "-----------Calling party --------------",
    .label1Hint = "Click to Detect Modem",
    .edit1Hint = "Double Click to search file",
    .speedButton1Hint = nullptr,
    .speedButton2Hint = nullptr,
    .msnHint = "Multiple Subscriber Number",
    .sadHint = "Sub-address",
};

// Spanish
const CaptionSet kSpanish = {
    .tabUpgrade = "ACTUALIZAR",
    .tabSetting = "CONFIGURACIÓN TA",
    .label1 = "PUERTO COM:",
    .label3 = "Fichero Actualización:",
    .label4 = "En Proceso:",
    .upgrade = "Actualizar",
    .cancel = "Cancelar",
    .ok = "Aceptar",
    .button4 = "Grabando, por favor, espere.......................",
    .panel13 = "Módem",
    .panel5 = "Versión",
    .panel11 = "ANTIGUA",
    .panel12 = "NUEVA",
    .label5 = "PAIS:",
    .setPots = "Configuración Puertos Analógicos",
    .label8 = "Standby Llamada:",
    .label9 = "seg",
    .callC = "Tipo Llamada",
    .callC0 = "Voz",
    .callC1 = "Audio 3.1K",
    .pots1 = "Puerto Analógico 1",
    .pots2 = "Puerto Analógico 2",
    .firstHeading = "------ Número de Abonado ------",
    .msnLabel = "NUM:",
    .sadLabel = "SUB:",
    .secondHeading = "------ Llamada Saliente ---------",
    .label1Hint = "Pulse en para detectar el módem",
    .edit1Hint = "Pulse dos veces para buscar fichero",
    .speedButton1Hint = "Detectar Módem",
    .speedButton2Hint = "Abrir Fichero Firmware",
    .msnHint = "Número de Abonado",
    .sadHint = "Subdirección",
};

// Norwegian
const CaptionSet kNorwegian = {
    .tabUpgrade = "Utført",
    .tabSetting = "TA INNSTILLINGER",
    .label1 = "Kommunikasjonsutgang:",
    .label3 = "Oppgraderings fil:",
    .label4 = "Utført:",
    .upgrade = "Oppgrader",
    .cancel = "Avbryt",
    .ok = "OK",
    .button4 = "Lagrer innstillingene, vennligst vent........",
    .panel13 = "Modem",
    .panel5 = "Versjon",
    .panel11 = "Gammel",
    .panel12 = "Ny",
    .label5 = "Country Type:",
    .setPots = "POTS SETTING",
    .label8 = "Ringe pause:",
    .label9 = "sek",
    .callC = "Samtale modus",
    .callC0 = "Tale",
    .callC1 = "3.1K Audio",
    .pots1 = "POTS1",
    .pots2 = "POTS2",
    .firstHeading = "",
    .msnLabel = "MSN:",
    .sadLabel = "SAD:",
    .secondHeading = "---Utgående telefonnummer ---",
    .label1Hint = "Klikk for å søke etter modemet",
    .edit1Hint = "Dobbeltklikk for å lete etter fil",
    .speedButton1Hint = nullptr,
    .speedButton2Hint = nullptr,
    .msnHint = "Multiple Subscriber Number",
    .sadHint = "Sub-address",
};

// Dutch
const CaptionSet kDutch = {
    .tabUpgrade = "UPDATE",
    .tabSetting = "TA INSTELLINGEN",
    .label1 = "COM poort:",
    .label3 = "Update Bestand:",
    .label4 = "Voortgang:",
    .upgrade = "Update",
    .cancel = "Afbreken",
    .ok = "OK",
    .button4 = "Bezig met wegschrijven van data.............",
    .panel13 = "Modem",
    .panel5 = "Versie",
    .panel11 = "Oud",
    .panel12 = "Nieuw",
    .label5 = "Land instelling:",
    .setPots = "Analoge poort instelling",
    .label8 = "Bel Standb:",
    .label9 = "Sec",
    .callC = "Gespreks Type",
    .callC0 = "Spraak",
    .callC1 = "3.1K Audio",
    .pots1 = "Analoge poort 1",
    .pots2 = "Analoge poort 2",
    .firstHeading = "",
    .msnLabel = "MSN:",
    .sadLabel = "SAD:",
    .secondHeading = "- Uitgaand Telefoonnummer -",
    .label1Hint = "Druk op om de ISDN Adapter te detecteren",
    .edit1Hint = "Klik dubbel om h et bestand te zoeken",
    .speedButton1Hint = nullptr,
    .speedButton2Hint = nullptr,
    .msnHint = "Telefoonnummer [MSN]",
    .sadHint = "Sub address",
};

// Traditional Chinese
const CaptionSet kChineseTraditional = {
    .tabUpgrade = "更新",
    .tabSetting = "TA 設定",
    .label1 = "通訊埠:",
    .label3 = "更新檔:",
    .label4 = "進度:",
    .upgrade = "更新",
    .cancel = "取消",
    .ok = "確定",
    .button4 = "設定中, 請稍待........................",
    .panel13 = "數據機",
    .panel5 = "版本",
    .panel11 = "原版",
    .panel12 = "新版",
    .label5 = "國別:",
    .setPots = "電話服務設定",
    .label8 = "撥號時間:",
    .label9 = "秒",
    .callC = "Call Type",
    .callC0 = "Speech",
    .callC1 = "3.1K Audio",
    .pots1 = "電話服務設定1",
    .pots2 = "電話服務設定2",
    .firstHeading = "",
    .msnLabel = "MSN:",
    .sadLabel = "SAD:",
    .secondHeading = "-----------Calling party --------------",
    .label1Hint = "按滑鼠左鍵偵測數據機",
    .edit1Hint = "按滑鼠左鍵兩次搜尋檔案",
    .speedButton1Hint = nullptr,
    .speedButton2Hint = nullptr,
    .msnHint = "Multiple Subscriber Number",
    .sadHint = "Sub-address",
};

// Simplified Chinese
const CaptionSet kChineseSimplified = {
    .tabUpgrade = "升级韧件",
    .tabSetting = "TA 设置",
    .label1 = "端口:",
    .label3 = "升级文件:",
    .label4 = "进度:",
    .upgrade = "升级韧件",
    .cancel = "取消",
    .ok = "确定",
    .button4 = "正在设置，请稍候.....................",
    .panel13 = "TA",
    .panel5 = "版本",
    .panel11 = "旧版本",
    .panel12 = "新版本",
    .label5 = "国别设定:",
    .setPots = "端口设定",
    .label8 = "拨号延迟:",
    .label9 = "秒",
    .callC = "呼叫标准",
    .callC0 = "语音",
    .callC1 = "3.1K 音频",
    .pots1 = "端口1",
    .pots2 = "端口2",
    .firstHeading = "",
    .msnLabel = "MSN:",
    .sadLabel = "SAD:",
    .secondHeading = "---------------- 呼叫 -----------------",
    .label1Hint = "确认连接至调制解调器",
    .edit1Hint = "双击选择升级文件",
    .speedButton1Hint = nullptr,
    .speedButton2Hint = nullptr,
    .msnHint = "Multiple Subscriber Number",
    .sadHint = "Sub-address",
};

}  // namespace

// Picks the table by name in a switch, so the order of the enumerators in LangSet does not matter
// here, unlike in messageSet(), which uses the enumerator as an index. The reference points at a
// constant with static lifetime: the caller may keep it, and the pointers in it, without freeing
// anything. A caller must test speedButton1Hint and speedButton2Hint for null before use. With
// LangSet::Dutch, for example, both are null and the texts of label1Hint and edit1Hint stand in
// for them, while LangSet::Spanish brings its own two.
const CaptionSet& captionSet(LangSet set) {
    switch (set) {
        // The switch has no default label on purpose of checking: a compiler that warns about
        // unhandled enumerators can then point here when LangSet gains a value. A new language
        // needs its own table above and its own case here, otherwise it ends at the English return
        // below.
        case LangSet::English:
            return kEnglish;
        case LangSet::Spanish:
            return kSpanish;
        case LangSet::Norwegian:
            return kNorwegian;
        case LangSet::Dutch:
            return kDutch;
        case LangSet::ChineseTraditional:
            return kChineseTraditional;
        case LangSet::ChineseSimplified:
            return kChineseSimplified;
    }
    // Reached only when set holds a value that is none of the enumerators, for instance one cast
    // from an integer such as 6. The caller then still gets a complete table, and the function has
    // a return value on every path.
    return kEnglish;
}

// Rows are found by control name plus the hint flag, not by name alone: "Label1" stands here
// twice, once with false for its caption and once with true for its hint. The first ten rows are
// captions and the last two are hints. "Label2" has a row here although CaptionSet has no field
// for it, so this list is not a subset of a caption table.
const std::array<ControlText, 12>& chineseOptionTexts() {
    // The outer braces are for std::array and the inner ones for the plain array inside it; both
    // are needed because each row is itself a braced list. The size 12 is part of the return type,
    // so adding a row means changing it here, in the signature and in the header. Too many rows do
    // not compile, but too few do, and leave rows at the end with null pointers.
    static const std::array<ControlText, 12> texts = {{
        {"Label1", false, "通信埠    ："},
        {"Label3", false, "更新檔    ："},
        {"Label2", false, "初始化檔案："},
        {"Label4", false, "更新進度 ："},
        {"Panel5", false, "版本"},
        {"Panel13", false, "數據機"},
        {"Panel11", false, "未更新"},
        {"Panel12", false, "已更新"},
        {"UPGRADE", false, "更新"},
        {"Cancel", false, "取消"},
        {"Label1", true, "按滑鼠左鍵偵測數據機"},
        {"Edit1", true, "按滑鼠左鍵二次搜尋檔案"},
    }};
    // Returning a reference to a local is valid here because the array is static: it outlives the
    // call, and each call returns the same object.
    return texts;
}

}  // namespace isdnta
