#!/usr/bin/env python3
"""Writes the seed corpora under corpus/<target>/ (run it after changing a seed).

Targets that read their input through FuzzedDataProvider get seeds laid out
the way it reads them: strings from the front, each closed by a backslash and
one more byte; numbers and choices one byte each from the back.
"""
import hashlib
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


class Fdp:
    def __init__(self):
        self.front = b""
        self.back = b""

    def string(self, s):
        if isinstance(s, str):
            s = s.encode("latin-1")
        self.front += s.replace(b"\\", b"\\\\") + b"\\ "
        return self

    def byte(self, n):
        self.back = bytes([n % 256]) + self.back  # read from the end, in order
        return self

    def bytes(self):
        return self.front + self.back


def frame(*lines):
    return "".join("\r\n%s\r\n" % l for l in lines)


VERSION = "ISDN TA V2.23"
REPLIES = {
    "ati3": "ATI3\r" + frame(VERSION, "OK"),
    "ati0": "ATI0\r" + frame(VERSION + " (emulated)", "OK"),
    "atupg": "ATUPG\r" + frame("Upgrade driver V1.3 starts: erase flash for new firmware (Y/N)?"),
    "erase": "Y\r" + frame("Erasing flash ... done. Send firmware now"),
    "programmed": frame("Programming done. Another file <Y/N>?"),
    "atp": "ATP?\r" + frame("P= 6:Euro ISDN", "OK"),
    "spid": "ATSPID0?\r" + frame("SPID0=0123456789", "OK"),
    "msn": "AT&ZI0?\r" + frame("ZI0=1234567,SUB=45", "OK"),
    "stby": "ATSTBY?\r" + frame("STBY=5", "OK"),
    "codec": "ATCODEC?\r" + frame("CODEC=A_LAW", "OK"),
    "model": "ATI5\r" + frame("KL3208 ISDN TA", "OK"),
    "other": "ATI3\r" + frame("56000 Data/Fax Modem", "OK"),
    "error": "ATP=99\r" + frame("ERROR"),
}
SRECORDS = [
    "S00600004844521B",
    "S1130000285F245F2212226A000424290008237C2A",
    "S5030001FB",
    "S9030000FC",
]


def receive():
    seeds = {}
    # The first choice read is the log's state at the start: 0, an empty log.
    for name, reply in REPLIES.items():
        # WaitString("OK"), the reply as one delivery, SearchVer(0, command).
        cmd = reply.split("\r", 1)[0] if not reply.startswith("\r") else "ATUPG"
        f = Fdp().byte(len(seeds) % 4).byte(0).string("OK").byte(1).byte(1).string(reply)
        f.byte(3).byte(2).string(cmd)
        seeds[name] = f.bytes()
    # A reply split across deliveries, after a false start of the awaited text.
    f = Fdp().byte(2).byte(0).string("<Y/N>")
    for part in ("\r\nProgramming done. Keep <Y", "/", "<Y/", "N>?\r\n"):
        f.byte(1).byte(1).string(part)
    seeds["split"] = f.bytes()
    # The firmware transfer's receive handler: replies not logged.
    f = Fdp().byte(0).byte(0).string("nitiated").byte(2).byte(0).string("\r\nUpdate initiated\r\n")
    seeds["clear"] = f.bytes()
    # The whole settings read-back in the log, then a search for one reply.
    f = Fdp().byte(0)
    for name in ("atp", "spid", "msn", "stby", "codec", "model"):
        f.byte(1).byte(1).string(REPLIES[name])
    seeds["read-back"] = f.byte(3).byte(2).string("ATSTBY?").bytes()
    # A long burst without line ends, then ClearBuffer and SearchString.
    f = Fdp().byte(1).byte(0).string("OK").byte(1).byte(1).string("\xff" * 500)
    f.byte(5).byte(4).string("ISDN")
    seeds["burst"] = f.bytes()
    return seeds


def reply_line():
    seeds = {}
    for name, reply in REPLIES.items():
        cmd = reply.split("\r", 1)[0]
        f = Fdp().byte(2).string(cmd)
        seeds[name] = f.bytes() + reply.replace("\r\n", "\n").encode("latin-1")
    return seeds


def settings_replies():
    lines = ["P= 6:Euro ISDN", "P= 27:NI-1", "P 6 Euro ISDN", "SPID0=0123456789",
             "ZI0=1234567,SUB=45", "ZO1=,SUB=", "STBY=5", "CODEC=U_LAW", "N=3.1K_AUDIO", "="]
    return {"line%d" % i: l for i, l in enumerate(lines)}


def settings_answers():
    def walk(replies):
        out = ""
        for cmd, reply in replies:
            out += cmd + "\r" + ("\r\n" + reply + "\r\n" if reply else "") + "\r\nOK\r\n"
        return out
    good = [("ATP?", "P= 6:Euro ISDN"), ("ATSPID0?", "SPID0=0123"), ("ATSPID1?", "SPID1="),
            ("AT&ZI0?", "ZI0=1234567,SUB=45"), ("AT&ZI1?", "ZI1=7654321,SUB="),
            ("AT&ZO0?", "ZO0=,SUB=3"), ("AT&ZO1?", "ZO1=99,SUB="), ("ATSTBY?", "STBY=5"),
            ("ATCODEC?", "CODEC=A_LAW"), ("AT&N?", "N=SPEECH"), ("ATI5", "KL3208 ISDN TA"),
            ("ATI5", "")]
    late = "ATP?\r" + "".join(c + "\r\r\n" + r + "\r\n\r\nOK\r\n"
                                for (c, _), (_, r) in zip(good[1:], good))
    return {"good": walk(good), "late": late, "missing": walk(good[:1] + [("ATSPID0?", "")]),
            "error": "ATP?\r\r\nERROR\r\nATSPID0?\r\r\nSPID0=1\r\n\r\nOK\r\n",
            "noise": "ATP?\r\r\n\x00P= 6:Euro\xff\r\n\x00OK\r\n", "number": "0099"}


def settings_profile():
    keys = ("switch_type = 6 Euro ISDN\nspid1 =\nspid2 = 0123\ndial_standby = 5\ncodec = A-Law\n"
            "call_type = Speech\nmsn1 = 1234\nsad1 = 45\nmsn2 =\nsad2 =\nmsn3 = 99\nsad3 =\n"
            "msn4 =\nsad4 =\n")
    return {
        "written": "# isdnta settings profile\n# read from COM1\n[settings]\n" + keys,
        "crlf": ("\xef\xbb\xbf[Settings]\r\n" + keys.replace("\n", "\r\n")),
        "by-hand": "; by hand\n[settings]\nSWITCH_TYPE=usa(n1-1)\ncodec=ulaw\ncall_type=audio31k\n",
        "notes": "[settings]\n# spid1: not read\nswitch_type = 27\n# msn1: no reply\nsad1 =\n",
        "bad": "msn1 = 1\n[setings]\nx\n[settings]\nswitch_type = 6 Germany\nmsn1 = 1\r2\n"
               "msn1 = 2\ndial_standby = -5\nsad2 = \xff\n",
        "long": "[settings]\nmsn1 = " + "1" * 40 + "\nsad1 = " + "2" * 32 + "\n",
    }


def get_command():
    lines = ["ATI0;1;OK;", "ATUPG;1;driver;", "N;1;NO;", "  ;1;OK;", "AT!0000EM;1;:;",
             "ATP?;1;OK;", "ATSPID0=;1;OK;", "SEND3;1;<Y/N>;", "AT;1", "ATZ;1;OK;extra;"]
    return {"line%d" % i: l for i, l in enumerate(lines)}


def firmware_lines():
    return {
        "crlf": "\r\n".join(SRECORDS) + "\r\n",
        "cr": "\r".join(SRECORDS) + "\r",
        "lf": "\n".join(SRECORDS) + "\n",
        "ctrlz": "\r\n".join(SRECORDS) + "\r\n\x1aS9030000FC\r\n",
        "empty-lines": "\r\n\r\r\nS9030000FC",
    }


def srec(kind, address, address_bytes, data=b""):
    body = bytes([address_bytes + len(data) + 1]) + address.to_bytes(address_bytes, "big") + data
    return "S%s%s%02X" % (kind, body.hex().upper(), ~sum(body) & 0xFF)


def firmware_check():
    data = bytes(range(0, 256, 7))
    s28 = [srec("0", 0, 2, b"fw")] + [srec("2", 0x123400 + i, 3, data[i:i + 16])
                                      for i in range(0, len(data), 16)] + [srec("8", 0, 3)]
    s37 = [srec("3", 0x12345600 + i, 4, data[i:i + 16]) for i in range(0, len(data), 16)]
    s37.append(srec("7", 0, 4))
    return {
        "s19": "\r\n".join(SRECORDS) + "\r\n",
        "s28": "\r\n".join(s28) + "\r\n",
        "s37-cr": "\r".join(s37),
        "lowercase": "\r\n".join("S" + r[1:].lower() for r in SRECORDS),
        "lf-only": "\n".join(s28) + "\n",
        "cut-short": "\r\n".join(s28[:-1]) + "\r\n",
        "after-end": "\r\n".join(SRECORDS + SRECORDS[1:2]) + "\r\n",
        "bad-checksum": "\r\n".join(SRECORDS[:1] + ["S1077AF00A0A0D006E"] + SRECORDS[3:]),
        "intel-hex": ":10000000214601360121470136007EFE09D2190140\r\n:00000001FF\r\n",
        "empty-lines": "\r\n\r\n" + "\r\n\r\n".join(SRECORDS),
        "empty": "",
    }


def rfc2217_feed():
    iac, sb, se = 255, 250, 240

    def cmd(verb, option):
        return bytes([iac, verb, option])

    def sub(code, value=b""):
        return bytes([iac, sb, 44, code]) + value.replace(b"\xff", b"\xff\xff") + bytes([iac, se])

    agreed = cmd(253, 0) + cmd(251, 0) + cmd(253, 44)
    confirmed = (sub(101, (115200).to_bytes(4, "big")) + sub(102, b"\x08") + sub(103, b"\x01") +
                 sub(104, b"\x01") + sub(105, b"\x03"))
    # The first byte sets the pieces' sizes.
    return {
        "ready": b"\x07" + agreed + b"ATI3\r\r\n" + confirmed + b"\xff\xffOK\r\n",
        "refused": b"\x02" + cmd(251, 1) + cmd(251, 3) + cmd(253, 24) + cmd(254, 0) + cmd(252, 1),
        "notify": b"\x03" + sub(106, b"\x60") + sub(107, b"\x30") + sub(108) + sub(109) +
                  sub(112, b"\x01") + sub(101, b"\x00\x00\xff\xff"),
        "malformed": b"\x05" + bytes([iac, sb, 44, 101, 0, 1, iac, 251, 1]) + b"x" +
                     bytes([iac, sb, 44, 100]) + b"p" * 100 + bytes([iac, se, iac, 241, iac, 65]),
        # As real servers answered our opening and settings: sredird gives
        # the baud rate in 8 bytes; pyserial's server also says WILL 44.
        "sredird": b"\x04" + cmd(251, 0) + cmd(253, 0) + cmd(251, 1) + cmd(251, 3) +
                   cmd(253, 3) + cmd(253, 44) + sub(101, (115200).to_bytes(4, "big") + bytes(4)) +
                   confirmed[10:] + sub(107, b"\xdd") + sub(107, b"\x0d") + sub(107, b"\x00"),
        "pyserial": b"\x06" + cmd(251, 1) + cmd(251, 3) + cmd(253, 0) + cmd(251, 44) +
                    cmd(251, 0) + cmd(253, 44) + sub(107, b"\x00") + confirmed,
        "banner": b"\x09" + b"sredird: RFC 2217 compliant serial port redirector\n",
    }


def command_line():
    params = [["AUTOOFF"], ["debug"], ["FILE=/tmp/fw.abs"], ["IFILE=init.txt"], ["TYPE=3"],
              ["TYPE=x"], ["TYPE=99999999999"], ["CHINESE"], ["COM3"], ["com08"],
              ["DEBUG", "TYPE=2", "FILE=a b.abs", "CHINESE"]]
    return {"params%d" % i: "\0".join(p) for i, p in enumerate(params)}


def map_ports():
    seeds = {}
    values = [["sim"], ["sim,delay=50,chunk=3,gap=2"], ["/dev/ttyUSB0"], ["sim,mute=transfer"],
              ["sim,hold=100/40,baud=115200"], ["sim,delay=99999999999999999999"]]
    for i, v in enumerate(values):
        f = Fdp()
        for n in range(8):
            if n < len(v):
                f.byte(3).string(v[n])
            else:
                f.byte(0)
        for dev in ("/dev/ttyS0", "/dev/ttyACM1", "ttyUSB1"):
            f.byte(0).string(dev)
        seeds["env%d" % i] = f.bytes()
    return seeds


def sim_adapter():
    upgrade = ["ATUPG\r", "Y\r"] + [r + "\r\n" for r in SRECORDS] + ["N\r", "ATI0\r"]
    settings = ["ATP?\r", "ATP=27\r", "ATSPID0=0123\r", "AT&ZI0=1234567*45\r", "ATSTBY=255\r",
                "ATCODEC=1\r", "AT&N1\r", "AT&W0&W1\r", "ATZ\r", "AT&ZI0?\r"]
    seeds = {}
    for name, knobs, parts in (("upgrade", "", upgrade), ("settings", "", settings),
                               ("dollar", "dollar,mute=n", upgrade),
                               ("vanish", "vanish=2", upgrade), ("other", "other", settings),
                               ("hostile", "noise=FF,nolineends,bigreply=3000", settings),
                               ("vanishon", "vanishon=ATSTBY", settings)):
        f = Fdp().string(knobs)
        for i, p in enumerate(parts):
            f.byte(0 if i == 1 else 1).string(p)
        seeds[name] = f.bytes()
    return seeds


def sim_options():
    texts = ["sim,silent", "delay=50,chunk=3,gap=2", "hold=100/40", "mute=atupg", "baud=-5",
             "noreply=ATSTBY?", "noequals=ATP?", "version=ISDN TA V9,newversion=X",
             "switchtype=6\nspid0=0123\nzi0=1234567*45\nstandby=5\ncodec=ulaw\ncalltype=audio31k\n",
             "zo1=*\n\nstandby=300\n", "noise=00,nolineends,bigreply=47000,vanishon=ati",
             "late=1500,repeat=100,errorfor=AT&W,answer=ATP?/P=99:Unknown"]
    return {"opts%d" % i: t for i, t in enumerate(texts)}


def main():
    for target, make in (("receive", receive), ("reply_line", reply_line),
                         ("settings_replies", settings_replies),
                         ("settings_answers", settings_answers),
                         ("settings_profile", settings_profile), ("get_command", get_command),
                         ("firmware_lines", firmware_lines), ("firmware_check", firmware_check),
                         ("rfc2217_feed", rfc2217_feed),
                         ("command_line", command_line),
                         ("map_ports", map_ports), ("sim_adapter", sim_adapter),
                         ("sim_options", sim_options)):
        folder = os.path.join(HERE, "corpus", target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in make().items():
            if isinstance(data, str):
                data = data.encode("latin-1")
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
