/*
 * Holds the program's message texts in six languages, one constant table for each, and hands out
 * the table for a given language set. A text is known only by its position, so the same position
 * must carry the same message in all six tables; a text added to or dropped from one table alone
 * shifts all that follow it there. The %s and %d placeholders must also keep their number, kind
 * and order in a translation, since they carry no argument numbers. A \r inside a text separates
 * its lines. The number that closes each table belongs to that language's layout, from 0 for
 * English to 70 for Norwegian.
 */
#include "i18n/Messages.h"

namespace isdnta {

namespace {

// One table per language set: entries 0 to 95 (3 is never filled),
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
     "%s accepts %s.",
     "These ports could not be opened, and the adapter may be on one of them:",
     "COM%d (%s): no permission to use this device. Add your user to the group \"%s\", then "
     "log out and log in again.",
     "COM%d (%s): in use by another program, %s (process %d). Close it and detect again.",
     "COM%d (%s): in use by another program. Close it and detect again.",
     "%s, line %d: %s.\rThe adapter erases its flash before the file is sent; if it rejects the "
     "file, it is left without firmware.\rSend this file anyway?",
     "longer than the adapter's line of 199 characters (do the lines end in CR LF?)",
     "not an S-record (S0 to S9)",
     "a character that is not a hex digit",
     "the count byte does not match the record's length",
     "wrong checksum",
     "no termination record (S7, S8 or S9) at the end: the file may be cut short",
     "records after the termination record",
     "Device hung up or unplugged at line %d/%d. Port closed.",
     "Device hung up or unplugged at \"%s\". Port closed.",
     "An upgrade is running. The adapter's flash is erased: it will not work until an upgrade "
     "completes.\rQuit anyway?",
     "Step \"%s\", the adapter's last reply: \"%s\"",
     "not a regular file",
     "larger than %d MiB",
     "cannot be read: %s",
     "digits only, at most %d, or nothing",
     "a whole number of seconds from %d to %d",
     "Not read from the adapter: %s. OK leaves the adapter's own value unless you change this "
     "field.",
     "no reply in time",
     "the adapter answered ERROR",
     "its reply \"%s\" does not fit this field",
     "The adapter refused these settings and kept its own values:",
     "%s: \"%s\"",
     "The adapter refused to store the settings (AT&W0&W1): nothing was stored, and what it "
     "took is lost when it restarts.",
     "The settings are read back now, so this tab shows what the adapter holds.",
     "COM%d: %s",
     "no device",
     "%s (emulated adapter)",
     "UPGRADE ERROR after line %d/%d: the adapter said \"%s\".",
     "The adapter's flash is erased: it has no firmware until an upgrade completes. Switch the "
     "adapter off and on, click [COM PORT] to detect it, then upgrade again.",
     "COM%d: an upgrade was interrupted, and the adapter is still waiting for its firmware. Switch "
     "it off and on, then click [COM PORT].",
     "COM%d: an upgrade was interrupted, and the adapter has no firmware. Choose the firmware file "
     "and click [Upgrade].",
     "%s: the %s was not read from the adapter, and it goes out together with your change, so OK "
     "would overwrite it. Give it as well, or read the settings again.",
     "the adapter answered OK without a value",
     "Step \"%s\": the adapter did not reply.",
     "Settings written and stored by the adapter.",
     "Time left: %s",
     "The upgrade goes on: keep the adapter switched on.",
     "Reading the adapter's settings to save them before the upgrade ...",
     "The settings could not be saved before the upgrade (%s); the upgrade went on without a copy.",
     "the adapter did not answer the settings queries",
     "%s could not be written: %s",
     "there is no folder to save them in",
     "Reading the adapter's settings again after the upgrade ...",
     "Settings kept (saved before the upgrade in %s).",
     "The upgrade changed these settings:",
     "%s: %s -> %s",
     "The settings from before the upgrade are saved in %s. [Restore settings] writes them back.",
     "Restore settings",
     "The upgrade changed %d settings: [Restore settings] writes them back.",
     "The settings could not be read again after the upgrade: %s.",
     "The terminal server held back our output and did not release it within %d s "
     "(flow control). Port closed.",
     "The terminal server closed the connection at line %d/%d. Port closed.",
     "The terminal server closed the connection at \"%s\". Port closed.",
     "The link to the terminal server was lost at line %d/%d. Port closed.",
     "The link to the terminal server was lost at \"%s\". Port closed.",
     "The adapter's flash is erased, and it is still waiting for the rest of its firmware. Check "
     "the terminal server and the network, switch the adapter off and on, click [COM PORT] to "
     "detect it, then upgrade again.",
     "The adapter keeps its firmware. Check the terminal server and the network, then click [COM "
     "PORT] to detect the adapter again.",
     "The settings could not be saved before the upgrade (%s).\rThe upgrade erases the adapter, "
     "and the new firmware may reset its settings; without a copy they cannot be restored from a "
     "file.\rUpgrade without a copy of the settings?",
     "Not upgraded: the settings could not be saved first (%s). Nothing was erased.",
     "empty: it holds no lines",
     "COM%d (%s): no permission to use this device, and no group may use it (owner %s, group "
     "%s, mode %s), so joining a group cannot help. Ask the administrator to give it a group of "
     "serial users (a udev rule with GROUP=\"dialout\", MODE=\"0660\"), then plug the adapter in "
     "again.",
     "Writing the settings to the adapter ...",
     "Settings written and stored by the adapter; reading them back ...",
     "Settings written, stored and read back as written.",
     "Settings written and stored, but not read back as written: %s.",
     "Settings written and stored, but they could not be read back: %s.",
     "The adapter refused %s and stored the rest; this tab shows what it holds now.",
     "Nothing was stored: the adapter refused the store command (AT&W0&W1); this tab shows what it "
     "holds now.",
     "Nothing was stored: %s",
     "the port could not be opened.",
     "the adapter did not answer \"%s\", so the write stopped there.",
     "the adapter answered ERROR to \"%s\", so the write stopped there.",
     "Not read back as written: %s.",
     ", ",
     "The adapter did not answer the store command (AT&W0&W1): it may not have stored the "
     "settings."},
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
     "El campo %s admite %s.",
     "No se pudieron abrir estos puertos, y el módem puede estar en uno de ellos:",
     "COM%d (%s): no tiene permiso para usar este dispositivo. Añada su usuario al grupo "
     "\"%s\" y después cierre la sesión y vuelva a iniciarla.",
     "COM%d (%s): lo está usando otro programa, %s (proceso %d). Ciérrelo y vuelva a detectar "
     "el módem.",
     "COM%d (%s): lo está usando otro programa. Ciérrelo y vuelva a detectar el módem.",
     "%s, línea %d: %s.\rEl módem borra su memoria flash antes de recibir el fichero; si rechaza "
     "el fichero, se queda sin firmware.\r¿Enviar este fichero de todos modos?",
     "más larga que la línea del módem, de 199 caracteres (¿terminan las líneas en CR LF?)",
     "no es un registro S (S0 a S9)",
     "un carácter que no es un dígito hexadecimal",
     "el byte de cuenta no coincide con la longitud del registro",
     "suma de control incorrecta",
     "falta el registro final (S7, S8 o S9): el fichero puede estar incompleto",
     "hay registros después del registro final",
     "Dispositivo desconectado en la línea %d/%d. Puerto cerrado.",
     "Dispositivo desconectado en \"%s\". Puerto cerrado.",
     "Hay una actualización en curso. La memoria flash del módem está borrada: no funcionará hasta "
     "que se complete una actualización.\r¿Salir de todos modos?",
     "Paso \"%s\", última respuesta del módem: \"%s\"",
     "no es un fichero normal",
     "ocupa más de %d MiB",
     "no se puede leer: %s",
     "solo dígitos, como máximo %d, o ningún valor",
     "un número entero de segundos entre %d y %d",
     "No se pudo leer del módem: %s. Si pulsa Aceptar, el módem conserva su propio valor, salvo "
     "que cambie este campo.",
     "no respondió a tiempo",
     "el módem respondió ERROR",
     "su respuesta \"%s\" no es válida para este campo",
     "El módem rechazó estos parámetros de configuración y conservó sus propios valores:",
     "%s: \"%s\"",
     "El módem se negó a guardar la configuración (AT&W0&W1): no se ha guardado nada, y lo que "
     "aceptó se perderá al reiniciarse.",
     "Ahora se vuelve a leer la configuración, para que esta pestaña muestre los valores que tiene "
     "el módem.",
     "COM%d: %s",
     "ningún dispositivo",
     "%s (módem emulado)",
     "ERROR en la Actualización tras la línea %d/%d: el módem dijo \"%s\".",
     "La memoria flash del módem está borrada: no tiene firmware hasta que se complete una "
     "actualización. Apague y encienda el módem, pulse en [PUERTO COM] y actualice de nuevo.",
     "COM%d: se interrumpió una actualización y el módem aún espera su firmware. Apáguelo y "
     "enciéndalo, y pulse en [PUERTO COM].",
     "COM%d: se interrumpió una actualización y el módem no tiene firmware. Elija el fichero de "
     "firmware y pulse en [ACTUALIZAR].",
     "%s: el campo %s no se pudo leer del módem y se envía junto con su cambio, así que Aceptar "
     "lo sobrescribiría. Indíquelo también, o vuelva a leer la configuración.",
     "el módem respondió OK sin ningún valor",
     "Paso \"%s\": el módem no respondió.",
     "Configuración escrita y guardada por el módem.",
     "Tiempo restante: %s",
     "La actualización continúa: mantenga el módem encendido.",
     "Leyendo la configuración del módem para guardarla antes de la actualización ...",
     "No se pudo guardar la configuración antes de la actualización (%s); la actualización siguió "
     "sin copia.",
     "el módem no respondió a las consultas de configuración",
     "No se pudo escribir %s: %s",
     "no hay carpeta donde guardarla",
     "Leyendo de nuevo la configuración del módem tras la actualización ...",
     "Configuración conservada (guardada antes de la actualización en %s).",
     "La actualización cambió esta configuración:",
     "%s: %s -> %s",
     "La configuración anterior a la actualización está guardada en %s. [Restaurar configuración] "
     "la vuelve a escribir.",
     "Restaurar configuración",
     "La actualización cambió %d valores: [Restaurar configuración] los vuelve a escribir.",
     "No se pudo leer de nuevo la configuración tras la actualización: %s.",
     "El servidor de terminales retuvo nuestra salida y no la liberó en %d s "
     "(control de flujo). Puerto cerrado.",
     "El servidor de terminales cerró la conexión en la línea %d/%d. Puerto cerrado.",
     "El servidor de terminales cerró la conexión en \"%s\". Puerto cerrado.",
     "Se perdió el enlace con el servidor de terminales en la línea %d/%d. Puerto cerrado.",
     "Se perdió el enlace con el servidor de terminales en \"%s\". Puerto cerrado.",
     "La memoria flash del módem está borrada y el módem aún espera el resto de su firmware. "
     "Compruebe el servidor de terminales y la red, apague y encienda el módem, pulse en [PUERTO "
     "COM] y actualice de nuevo.",
     "El módem conserva su firmware. Compruebe el servidor de terminales y la red, y pulse en "
     "[PUERTO COM] para volver a detectar el módem.",
     "No se pudo guardar la configuración antes de la actualización (%s).\rLa actualización borra "
     "el módem y el nuevo firmware puede restablecer su configuración; sin una copia no se podrá "
     "restaurar desde un archivo.\r¿Actualizar sin una copia de la configuración?",
     "No se actualizó: no se pudo guardar primero la configuración (%s). No se borró nada.",
     "vacío: no contiene ninguna línea",
     "COM%d (%s): no tiene permiso para usar este dispositivo, y ningún grupo puede usarlo "
     "(propietario %s, grupo %s, modo %s), así que unirse a un grupo no sirve. Pida al "
     "administrador que le asigne un grupo de usuarios serie (una regla udev con "
     "GROUP=\"dialout\", MODE=\"0660\") y vuelva a conectar el módem.",
     "Escribiendo la configuración en el módem ...",
     "Configuración escrita y guardada por el módem; volviendo a leerla ...",
     "Configuración escrita, guardada y releída tal como se escribió.",
     "Configuración escrita y guardada, pero releída de otro modo: %s.",
     "Configuración escrita y guardada, pero no se pudo volver a leer: %s.",
     "El módem rechazó %s y guardó el resto; esta pestaña muestra lo que tiene ahora.",
     "No se guardó nada: el módem rechazó la orden de guardar (AT&W0&W1); esta pestaña muestra lo "
     "que tiene ahora.",
     "No se guardó nada: %s",
     "no se pudo abrir el puerto.",
     "el módem no respondió a \"%s\", así que la escritura se detuvo ahí.",
     "el módem respondió ERROR a \"%s\", así que la escritura se detuvo ahí.",
     "Releído de otro modo: %s.",
     ", ",
     "El módem no respondió a la orden de guardar (AT&W0&W1): puede que no haya guardado la "
     "configuración."},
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
     "Feltet %s godtar %s.",
     "Disse portene kunne ikke åpnes, og modemet kan være koblet til en av dem:",
     "COM%d (%s): du har ikke tilgang til denne enheten. Legg brukeren din til i gruppen "
     "\"%s\", og logg deretter ut og inn igjen.",
     "COM%d (%s): brukes av et annet program, %s (prosess %d). Lukk programmet og søk etter "
     "modemet på nytt.",
     "COM%d (%s): brukes av et annet program. Lukk programmet og søk etter modemet på nytt.",
     "%s, linje %d: %s.\rModemet sletter flashminnet før filen sendes; avviser det filen, står det "
     "uten fastvare.\rVil du sende filen likevel?",
     "lengre enn modemets linje på 199 tegn (slutter linjene med CR LF?)",
     "ikke en S-post (S0 til S9)",
     "et tegn som ikke er et heksadesimalt siffer",
     "antallsbyten stemmer ikke med postens lengde",
     "feil kontrollsum",
     "ingen sluttpost (S7, S8 eller S9) til slutt: filen kan være avkortet",
     "poster etter sluttposten",
     "Enheten ble koblet fra ved linje %d/%d. Porten er lukket.",
     "Enheten ble koblet fra ved \"%s\". Porten er lukket.",
     "En oppgradering pågår. Modemets flashminne er slettet: det virker ikke før en oppgradering "
     "er fullført.\rVil du avslutte likevel?",
     "Trinn \"%s\", modemets siste svar: \"%s\"",
     "ikke en vanlig fil",
     "større enn %d MiB",
     "kan ikke leses: %s",
     "bare sifre, høyst %d, eller ingenting",
     "et helt antall sekunder fra %d til %d",
     "Ble ikke lest fra modemet: %s. Trykker du OK, beholder modemet sin egen verdi, med mindre du "
     "endrer dette feltet.",
     "ikke noe svar i tide",
     "modemet svarte ERROR",
     "svaret \"%s\" passer ikke i dette feltet",
     "Modemet avviste disse innstillingene og beholdt sine egne verdier:",
     "%s: \"%s\"",
     "Modemet nektet å lagre innstillingene (AT&W0&W1): ingenting ble lagret, og det som ble tatt "
     "imot, går tapt når modemet starter på nytt.",
     "Innstillingene leses nå inn på nytt, slik at denne fanen viser verdiene modemet har.",
     "COM%d: %s",
     "ingen enhet",
     "%s (emulert modem)",
     "Oppgrader FEIL etter linje %d/%d: modemet svarte \"%s\".",
     "Modemets flashminne er slettet: det har ingen fastvare før en oppgradering er fullført. Slå "
     "modemet av og på, klikk [Kommunikasjonsutgang] og oppgrader på nytt.",
     "COM%d: en oppgradering ble avbrutt, og modemet venter fortsatt på fastvaren. Slå det av og "
     "på, og klikk [Kommunikasjonsutgang].",
     "COM%d: en oppgradering ble avbrutt, og modemet har ingen fastvare. Velg fastvarefilen og "
     "klikk [Oppgrader].",
     "%s: %s ble ikke lest fra modemet og sendes sammen med endringen din, så OK ville "
     "overskrive det. Fyll det inn også, eller les innstillingene på nytt.",
     "modemet svarte OK uten noen verdi",
     "Trinn \"%s\": modemet svarte ikke.",
     "Innstillingene er skrevet og lagret av modemet.",
     "Tid igjen: %s",
     "Oppgraderingen pågår: hold modemet slått på.",
     "Leser modemets innstillinger for å lagre dem før oppgraderingen ...",
     "Innstillingene kunne ikke lagres før oppgraderingen (%s); oppgraderingen fortsatte uten "
     "kopi.",
     "modemet svarte ikke på spørsmålene om innstillinger",
     "%s kunne ikke skrives: %s",
     "det finnes ingen mappe å lagre dem i",
     "Leser modemets innstillinger igjen etter oppgraderingen ...",
     "Innstillingene er beholdt (lagret før oppgraderingen i %s).",
     "Oppgraderingen endret disse innstillingene:",
     "%s: %s -> %s",
     "Innstillingene fra før oppgraderingen er lagret i %s. [Gjenopprett innstillinger] skriver "
     "dem tilbake.",
     "Gjenopprett innstillinger",
     "Oppgraderingen endret %d innstillinger: [Gjenopprett innstillinger] skriver dem tilbake.",
     "Innstillingene kunne ikke leses igjen etter oppgraderingen: %s.",
     "Terminalserveren holdt tilbake utdataene våre og slapp dem ikke innen %d s "
     "(flytkontroll). Porten er lukket.",
     "Terminalserveren lukket forbindelsen ved linje %d/%d. Porten er lukket.",
     "Terminalserveren lukket forbindelsen ved \"%s\". Porten er lukket.",
     "Forbindelsen til terminalserveren ble brutt ved linje %d/%d. Porten er lukket.",
     "Forbindelsen til terminalserveren ble brutt ved \"%s\". Porten er lukket.",
     "Modemets flashminne er slettet, og modemet venter fortsatt på resten av fastvaren. "
     "Kontroller terminalserveren og nettverket, slå modemet av og på, klikk "
     "[Kommunikasjonsutgang] og oppgrader på nytt.",
     "Modemet beholder fastvaren sin. Kontroller terminalserveren og nettverket, og klikk "
     "[Kommunikasjonsutgang] for å søke etter modemet på nytt.",
     "Innstillingene kunne ikke lagres før oppgraderingen (%s).\rOppgraderingen sletter modemet, "
     "og den nye fastvaren kan tilbakestille innstillingene; uten en kopi kan de ikke "
     "gjenopprettes fra en fil.\rOppgradere uten en kopi av innstillingene?",
     "Ikke oppgradert: innstillingene kunne ikke lagres først (%s). Ingenting ble slettet.",
     "tom: den har ingen linjer",
     "COM%d (%s): du har ikke tilgang til denne enheten, og ingen gruppe kan bruke den (eier %s, "
     "gruppe %s, modus %s), så det hjelper ikke å bli med i en gruppe. Be administratoren gi den "
     "en gruppe for serielle brukere (en udev-regel med GROUP=\"dialout\", MODE=\"0660\"), og "
     "koble til modemet på nytt.",
     "Skriver innstillingene til modemet ...",
     "Innstillingene er skrevet og lagret av modemet; leser dem tilbake ...",
     "Innstillingene er skrevet, lagret og lest tilbake slik de ble skrevet.",
     "Innstillingene er skrevet og lagret, men ble ikke lest tilbake slik de ble skrevet: %s.",
     "Innstillingene er skrevet og lagret, men kunne ikke leses tilbake: %s.",
     "Modemet nektet %s og lagret resten; denne fanen viser det modemet har nå.",
     "Ingenting ble lagret: modemet nektet lagringskommandoen (AT&W0&W1); denne fanen viser det "
     "modemet har nå.",
     "Ingenting ble lagret: %s",
     "porten kunne ikke åpnes.",
     "modemet svarte ikke på \"%s\", så skrivingen stoppet der.",
     "modemet svarte ERROR på \"%s\", så skrivingen stoppet der.",
     "Ikke lest tilbake slik de ble skrevet: %s.",
     ", ",
     "Modemet svarte ikke på lagringskommandoen (AT&W0&W1): det kan hende det ikke har lagret "
     "innstillingene."},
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
     "Het veld %s accepteert %s.",
     "Deze poorten konden niet worden geopend; de ISDN TA kan op een ervan zijn aangesloten:",
     "COM%d (%s): geen toestemming om dit apparaat te gebruiken. Voeg uw gebruiker toe aan de "
     "groep \"%s\" en meld u daarna af en opnieuw aan.",
     "COM%d (%s): in gebruik door een ander programma, %s (proces %d). Sluit dat programma en "
     "detecteer de ISDN TA opnieuw.",
     "COM%d (%s): in gebruik door een ander programma. Sluit dat programma en detecteer de ISDN "
     "TA opnieuw.",
     "%s, regel %d: %s.\rDe TA wist zijn flashgeheugen voordat het bestand wordt verzonden; "
     "weigert hij het bestand, dan blijft hij zonder firmware.\rDit bestand toch verzenden?",
     "langer dan de regel van de TA van 199 tekens (eindigen de regels op CR LF?)",
     "geen S-record (S0 tot S9)",
     "een teken dat geen hexadecimaal cijfer is",
     "de lengtebyte klopt niet met de lengte van het record",
     "onjuiste controlesom",
     "geen eindrecord (S7, S8 of S9) aan het einde: het bestand is mogelijk afgebroken",
     "records na het eindrecord",
     "Verbinding verbroken bij regel %d/%d (TA losgekoppeld?). Poort gesloten.",
     "Verbinding verbroken bij \"%s\" (TA losgekoppeld?). Poort gesloten.",
     "Er loopt een update. Het flashgeheugen van de TA is gewist: hij werkt pas weer als een "
     "update is voltooid.\rToch afsluiten?",
     "Stap \"%s\", laatste antwoord van de TA: \"%s\"",
     "geen gewoon bestand",
     "groter dan %d MiB",
     "kan niet worden gelezen: %s",
     "alleen cijfers, maximaal %d, of niets",
     "een geheel aantal seconden van %d tot en met %d",
     "Niet uit de TA gelezen: %s. Met OK behoudt de TA zijn eigen waarde, tenzij u dit veld "
     "wijzigt.",
     "geen antwoord op tijd",
     "de TA antwoordde ERROR",
     "het antwoord \"%s\" past niet bij dit veld",
     "De TA heeft deze instellingen geweigerd en zijn eigen waarden behouden:",
     "%s: \"%s\"",
     "De TA weigerde de instellingen op te slaan (AT&W0&W1): er is niets opgeslagen, en wat hij "
     "heeft overgenomen, gaat verloren zodra hij opnieuw opstart.",
     "De instellingen worden nu opnieuw gelezen, zodat dit tabblad toont wat er in de TA staat.",
     "COM%d: %s",
     "geen apparaat",
     "%s (geëmuleerde ISDN TA)",
     "Update ERROR na regel %d/%d: de TA antwoordde \"%s\".",
     "Het flashgeheugen van de TA is gewist: hij heeft geen firmware tot een update klaar is. Zet "
     "de "
     "TA uit en weer aan, druk op [COM poort] en update opnieuw.",
     "COM%d: een update is afgebroken en de TA wacht nog op zijn firmware. Zet hem uit en weer aan "
     "en druk op [COM poort].",
     "COM%d: een update is afgebroken en de TA heeft geen firmware. Kies het firmwarebestand en "
     "druk op [Update].",
     "%s: %s is niet uit de TA gelezen en gaat samen met uw wijziging mee, dus OK zou het "
     "overschrijven. Vul het ook in, of lees de instellingen opnieuw.",
     "de TA antwoordde OK zonder waarde",
     "Stap \"%s\": de TA antwoordde niet.",
     "Instellingen geschreven en door de TA opgeslagen.",
     "Resterende tijd: %s",
     "De update loopt: laat de TA ingeschakeld.",
     "De instellingen van de TA worden gelezen en bewaard voor de upgrade ...",
     "De instellingen konden niet worden bewaard voor de upgrade (%s); de upgrade ging door zonder "
     "kopie.",
     "de TA gaf geen antwoord op de vragen naar de instellingen",
     "%s kon niet worden geschreven: %s",
     "er is geen map om ze in te bewaren",
     "De instellingen van de TA worden na de upgrade opnieuw gelezen ...",
     "Instellingen behouden (voor de upgrade bewaard in %s).",
     "De upgrade heeft deze instellingen veranderd:",
     "%s: %s -> %s",
     "De instellingen van voor de upgrade zijn bewaard in %s. [Instellingen terugzetten] schrijft "
     "ze terug.",
     "Instellingen terugzetten",
     "De upgrade heeft %d instellingen veranderd: [Instellingen terugzetten] schrijft ze terug.",
     "De instellingen konden na de upgrade niet opnieuw worden gelezen: %s.",
     "De terminalserver hield onze uitvoer vast en gaf hem niet binnen %d s vrij "
     "(flow control). Poort gesloten.",
     "De terminalserver heeft de verbinding verbroken bij regel %d/%d. Poort gesloten.",
     "De terminalserver heeft de verbinding verbroken bij \"%s\". Poort gesloten.",
     "De verbinding met de terminalserver is weggevallen bij regel %d/%d. Poort gesloten.",
     "De verbinding met de terminalserver is weggevallen bij \"%s\". Poort gesloten.",
     "Het flashgeheugen van de TA is gewist en hij wacht nog op de rest van zijn firmware. "
     "Controleer de terminalserver en het netwerk, zet de TA uit en weer aan, druk op [COM poort] "
     "en update opnieuw.",
     "De TA behoudt zijn firmware. Controleer de terminalserver en het netwerk en druk op [COM "
     "poort] om de TA opnieuw te detecteren.",
     "De instellingen konden niet worden bewaard voor de upgrade (%s).\rDe upgrade wist de TA en "
     "de nieuwe firmware kan zijn instellingen terugzetten; zonder kopie kunnen ze niet uit een "
     "bestand worden teruggezet.\rUpgraden zonder kopie van de instellingen?",
     "Niet geüpgraded: de instellingen konden niet eerst worden bewaard (%s). Er is niets gewist.",
     "leeg: het bevat geen regels",
     "COM%d (%s): geen toestemming om dit apparaat te gebruiken, en geen groep mag het gebruiken "
     "(eigenaar %s, groep %s, modus %s), dus lid worden van een groep helpt niet. Vraag de "
     "beheerder het een groep voor seriële gebruikers te geven (een udev-regel met "
     "GROUP=\"dialout\", MODE=\"0660\") en sluit de ISDN TA opnieuw aan.",
     "De instellingen worden naar de TA geschreven ...",
     "Instellingen geschreven en door de TA opgeslagen; ze worden teruggelezen ...",
     "Instellingen geschreven, opgeslagen en teruggelezen zoals geschreven.",
     "Instellingen geschreven en opgeslagen, maar niet teruggelezen zoals geschreven: %s.",
     "Instellingen geschreven en opgeslagen, maar ze konden niet worden teruggelezen: %s.",
     "De TA weigerde %s en sloeg de rest op; dit tabblad toont wat hij nu heeft.",
     "Er is niets opgeslagen: de TA weigerde de opslagopdracht (AT&W0&W1); dit tabblad toont wat "
     "hij nu heeft.",
     "Er is niets opgeslagen: %s",
     "de poort kon niet worden geopend.",
     "de TA antwoordde niet op \"%s\", dus het schrijven is daar gestopt.",
     "de TA antwoordde ERROR op \"%s\", dus het schrijven is daar gestopt.",
     "Niet teruggelezen zoals geschreven: %s.",
     ", ",
     "De TA antwoordde niet op de opslagopdracht (AT&W0&W1): misschien heeft hij de instellingen "
     "niet opgeslagen."},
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
     "「%s」只能輸入%s。",
     "下列通訊埠無法開啟，數據機可能接在其中一個埠上：",
     "COM%d (%s)：沒有使用此裝置的權限。請將您的使用者帳號加入「%s」群組，然後登出再重新登入。",
     "COM%d (%s)：目前由其他程式（%s，處理程序 %d）使用中。請關閉該程式後重新偵測數據機。",
     "COM%d (%s)：目前由其他程式使用中。請關閉該程式後重新偵測數據機。",
     "%s 第 %d "
     "行：%"
     "s。\r數據機在接收檔案前會先清除快閃記憶體；若數據機拒收此檔案，將沒有韌體可用。\r仍要傳送此檔"
     "案嗎？",
     "超過數據機每行 199 個字元的上限（行尾是否為 CR LF？）",
     "不是 S 記錄（S0 至 S9）",
     "含有非十六進位數字的字元",
     "位元組數與記錄長度不符",
     "檢查碼錯誤",
     "結尾沒有終止記錄（S7、S8 或 S9）：檔案可能不完整",
     "終止記錄之後還有記錄",
     "裝置在第 %d/%d 行斷線或被拔除。通訊埠已關閉。",
     "裝置在「%s」時斷線或被拔除。通訊埠已關閉。",
     "更新正在進行。數據機的快閃記憶體已清除，在更新完成前無法使用。\r仍要結束嗎？",
     "步驟「%s」，數據機最後的回應：「%s」",
     "不是一般檔案",
     "大於 %d MiB",
     "無法讀取：%s",
     "最多 %d 位的數字，或留空",
     "介於 %d 到 %d 之間的整數秒數",
     "未能從數據機讀取：%s。除非您變更此欄位，否則按「確定」後數據機仍保留原有的值。",
     "逾時未回應",
     "數據機回應 ERROR",
     "回應「%s」不適用於此欄位",
     "數據機拒絕了下列設定，並保留原有的值：",
     "%s：「%s」",
     "數據機拒絕儲存設定（AT&W0&W1）：沒有儲存任何設定，已接受的設定會在數據機重新啟動後遺失。",
     "現在將重新讀取設定，讓此分頁顯示數據機目前的設定值。",
     "COM%d：%s",
     "無裝置",
     "%s（模擬數據機）",
     "第 %d/%d 行之後更新錯誤：數據機回應「%s」。",
     "數據機的快閃記憶體已清除，在更新完成前沒有韌體。請關閉再開啟數據機，按[通訊埠]"
     "偵測，然後再更新一次。",
     "COM%d：更新曾被中斷，數據機仍在等待韌體。請關閉再開啟數據機，然後按[通訊埠]。",
     "COM%d：更新曾被中斷，數據機沒有韌體。請選擇韌體檔案，然後按[更新]。",
     "%s：未能從數據機讀取 "
     "%s，而它會與您的變更一起送出，按「確定」會覆寫它。請一併填入，或重新讀取設定。",
     "數據機回應 OK，但沒有任何值",
     "步驟「%s」：數據機沒有回應。",
     "設定已寫入，數據機已儲存。",
     "剩餘時間：%s",
     "更新進行中：請勿關閉數據機電源。",
     "升級前讀取並儲存數據機的設定中 ...",
     "升級前無法儲存設定（%s），升級在沒有備份的情況下繼續。",
     "數據機沒有回應設定查詢",
     "無法寫入 %s：%s",
     "沒有可儲存設定的資料夾",
     "升級後再次讀取數據機的設定中 ...",
     "設定已保留（升級前已儲存於 %s）。",
     "升級改變了以下設定：",
     "%s：%s -> %s",
     "升級前的設定已儲存於 %s。按 [還原設定] 即可寫回。",
     "還原設定",
     "升級改變了 %d 項設定：按 [還原設定] 即可寫回。",
     "升級後無法再次讀取設定：%s。",
     "終端伺服器暫停了我們的輸出，%d 秒內未恢復（流量控制）。通訊埠已關閉。",
     "終端伺服器在第 %d/%d 行關閉了連線。通訊埠已關閉。",
     "終端伺服器在「%s」時關閉了連線。通訊埠已關閉。",
     "與終端伺服器的連線在第 %d/%d 行中斷。通訊埠已關閉。",
     "與終端伺服器的連線在「%s」時中斷。通訊埠已關閉。",
     "數據機的快閃記憶體已清除，仍在等待其餘的韌體。請檢查終端伺服器和網路，關閉再開啟數據機，按["
     "通訊埠]偵測，然後再更新一次。",
     "數據機的韌體未受影響。請檢查終端伺服器和網路，然後按[通訊埠]重新偵測數據機。",
     "升級前無法儲存設定（%s）。\r"
     "升級會清除數據機，新的韌體可能會重設其設定；沒有副本就無法從檔案還原。\r"
     "要在沒有設定副本的情況下升級嗎？",
     "未升級：無法先儲存設定（%s）。未清除任何資料。",
     "是空的：沒有任何一行",
     "COM%d (%s)：沒有使用此裝置的權限，而且沒有任何群組可以使用它（擁有者 %s，群組 %s，權限 "
     "%s），所以加入群組也沒有用。請管理員為它設定一個序列埠使用者群組（例如 udev 規則 "
     "GROUP=\"dialout\", MODE=\"0660\"），然後重新連接數據機。",
     "正在將設定寫入數據機 ...",
     "設定已寫入，數據機已儲存；正在重新讀取 ...",
     "設定已寫入、已儲存，重新讀取的結果與寫入的相同。",
     "設定已寫入並儲存，但重新讀取的結果與寫入的不同：%s。",
     "設定已寫入並儲存，但無法重新讀取：%s。",
     "數據機拒絕了 %s，其餘的已儲存；此分頁顯示數據機目前的設定值。",
     "未儲存任何設定：數據機拒絕了儲存命令（AT&W0&W1）；此分頁顯示數據機目前的設定值。",
     "未儲存任何設定：%s",
     "無法開啟通訊埠。",
     "數據機沒有回應「%s」，因此寫入在此停止。",
     "數據機對「%s」回應 ERROR，因此寫入在此停止。",
     "重新讀取的結果與寫入的不同：%s。",
     "、",
     "數據機沒有回應儲存命令（AT&W0&W1）：可能沒有儲存設定。"},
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
     "“%s”只能填写%s。",
     "以下端口无法打开，调制解调器可能连接在其中某个端口上：",
     "COM%d (%s)：没有使用此设备的权限。请将当前用户加入“%s”组，然后注销并重新登录。",
     "COM%d (%s)：正被其他程序（%s，进程 %d）占用。请关闭该程序后重新检测调制解调器。",
     "COM%d (%s)：正被其他程序占用。请关闭该程序后重新检测调制解调器。",
     "%s 第 %d "
     "行：%"
     "s。\r调制解调器在接收文件前会先擦除闪存；如果它拒收此文件，将没有韧件可用。\r仍要发送此文件吗"
     "？",
     "超过调制解调器每行 199 个字符的上限（行尾是否为 CR LF？）",
     "不是 S 记录（S0 至 S9）",
     "含有非十六进制数字的字符",
     "字节数与记录长度不符",
     "校验和错误",
     "结尾没有终止记录（S7、S8 或 S9）：文件可能不完整",
     "终止记录之后还有记录",
     "设备在第 %d/%d 行断开或被拔出。端口已关闭。",
     "设备在“%s”时断开或被拔出。端口已关闭。",
     "正在升级。调制解调器的闪存已擦除，升级完成前无法使用。\r仍要退出吗？",
     "步骤“%s”，调制解调器最后的回应：“%s”",
     "不是普通文件",
     "大于 %d MiB",
     "无法读取：%s",
     "最多 %d 位的数字，或留空",
     "介于 %d 到 %d 之间的整数秒数",
     "未能从调制解调器读取：%s。除非您修改此项，否则按“确定”后调制解调器仍保留原有的值。",
     "超时未回应",
     "调制解调器回应 ERROR",
     "回应“%s”不适用于此项",
     "调制解调器拒绝了以下设置，并保留了原有的值：",
     "%s：“%s”",
     "调制解调器拒绝保存设置（AT&W0&W1）：没有保存任何设置，"
     "已接受的设置将在调制解调器重新启动后丢失。",
     "现在将重新读取设置，使此选项卡显示调制解调器当前的设置。",
     "COM%d：%s",
     "无设备",
     "%s（模拟调制解调器）",
     "第 %d/%d 行之后升级韧件出错：调制解调器回应“%s”。",
     "调制解调器的闪存已擦除，升级完成前没有韧件。请关闭再打开调制解调器，按[端口]"
     "连接，然后再升级一次。",
     "COM%d：升级曾被中断，调制解调器仍在等待韧件。请关闭再打开调制解调器，然后按[端口]。",
     "COM%d：升级曾被中断，调制解调器没有韧件。请选择韧件文件，然后按[升级]。",
     "%s：未能从调制解调器读取 "
     "%s，而它会与您的修改一起发送，按“确定”会覆盖它。请一并填写，或重新读取设置。",
     "调制解调器回应 OK，但没有任何值",
     "步骤“%s”：调制解调器没有回应。",
     "设置已写入，调制解调器已保存。",
     "剩余时间：%s",
     "升级进行中：请勿关闭调制解调器电源。",
     "升级前读取并保存调制解调器的设置中 ...",
     "升级前无法保存设置（%s），升级在没有备份的情况下继续。",
     "调制解调器没有回应设置查询",
     "无法写入 %s：%s",
     "没有可保存设置的文件夹",
     "升级后再次读取调制解调器的设置中 ...",
     "设置已保留（升级前已保存于 %s）。",
     "升级改变了以下设置：",
     "%s：%s -> %s",
     "升级前的设置已保存于 %s。按 [还原设置] 即可写回。",
     "还原设置",
     "升级改变了 %d 项设置：按 [还原设置] 即可写回。",
     "升级后无法再次读取设置：%s。",
     "终端服务器暂停了我们的输出，%d 秒内未恢复（流量控制）。端口已关闭。",
     "终端服务器在第 %d/%d 行关闭了连接。端口已关闭。",
     "终端服务器在“%s”时关闭了连接。端口已关闭。",
     "与终端服务器的连接在第 %d/%d 行中断。端口已关闭。",
     "与终端服务器的连接在“%s”时中断。端口已关闭。",
     "调制解调器的闪存已擦除，仍在等待其余的韧件。请检查终端服务器和网络，关闭再打开调制解调器，按["
     "端口]连接，然后再升级一次。",
     "调制解调器的韧件未受影响。请检查终端服务器和网络，然后按[端口]重新连接调制解调器。",
     "升级前无法保存设置（%s）。\r"
     "升级会擦除调制解调器，新的韧件可能会重置其设置；没有副本就无法从文件还原。\r"
     "要在没有设置副本的情况下升级吗？",
     "未升级：无法先保存设置（%s）。未擦除任何数据。",
     "是空的：没有任何一行",
     "COM%d (%s)：没有使用此设备的权限，而且没有任何组可以使用它（所有者 %s，组 %s，权限 "
     "%s），所以加入组也没有用。请管理员为它设置一个串口用户组（例如 udev 规则 "
     "GROUP=\"dialout\", MODE=\"0660\"），然后重新连接调制解调器。",
     "正在将设置写入调制解调器 ...",
     "设置已写入，调制解调器已保存；正在重新读取 ...",
     "设置已写入、已保存，重新读取的结果与写入的相同。",
     "设置已写入并保存，但重新读取的结果与写入的不同：%s。",
     "设置已写入并保存，但无法重新读取：%s。",
     "调制解调器拒绝了 %s，其余的已保存；此选项卡显示调制解调器当前的设置。",
     "未保存任何设置：调制解调器拒绝了保存命令（AT&W0&W1）；此选项卡显示调制解调器当前的设置。",
     "未保存任何设置：%s",
     "无法打开端口。",
     "调制解调器没有回应“%s”，因此写入在此停止。",
     "调制解调器对“%s”回应 ERROR，因此写入在此停止。",
     "重新读取的结果与写入的不同：%s。",
     "、",
     "调制解调器没有回应保存命令（AT&W0&W1）：可能没有保存设置。"},
    0};

}  // namespace

// Picks the table by using the enumerator's value as an array index. The result refers to a
// constant with static storage, so it stays valid while the program runs, nothing is copied and
// the caller has nothing to free. A new language needs its table, its enumerator and its pointer
// in this list at the matching place; a pointer out of place would show another language's texts
// with that language's layout shift.
const MessageSet& messageSet(LangSet set) {
    // In the order of LangSet.
    static const MessageSet* const sets[] = {
        &kEnglish, &kSpanish, &kNorwegian, &kDutch, &kChineseTraditional, &kChineseSimplified};
    // The value is used as the index without a check, so it must lie between 0 and 5, the
    // positions of the six pointers above. For example, a set whose value is 1 gives sets[1], the
    // Spanish table with its shift of 60 pixels, and the value 3 gives the Dutch one with a shift
    // of 20. The cast has to be written out if LangSet is a scoped enumeration, which does not
    // convert to an integer by itself.
    return *sets[static_cast<int>(set)];
}

}  // namespace isdnta
