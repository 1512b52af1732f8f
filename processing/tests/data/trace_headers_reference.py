#!/usr/bin/python3
"""Writes the expected trace-header CSV of a line from its .HD and .DT1 files.

An independent reading of the trace-header export, used to make the golden files beside this script:

    trace_headers_reference.py LINE.HD LINE.DT1 > expected.csv

Rows end with CR LF; every field is followed by a comma; every row has as many fields as the header row
names, the comment last (empty without one); PCD words become a field strength.
"""
import struct
import sys

NAMES = ["Trace Number", "Position", "Number of points per trace", "Elevation data",
         "Total odometer ticks", "# bytes/point", "Time Window", "# of stacks", "GPS X Position", "",
         "GPS Y Position", "", "GPS Z Position", "", "Receiver X Position", "Receiver Y Position",
         "Receiver Z Position", "Transmitter X Position", "Transmitter Y Position",
         "Transmitter Z Position", "Timezero adjustment", "Zero Trace Flag", "", "Time of Day",
         "Comment flag", "Comments"]
KEYS = ("NUMBER OF TRACES", "NUMBER OF PTS/TRC", "TIMEZERO AT POINT", "TOTAL TIME WINDOW",
        "STARTING POSITION", "FINAL POSITION", "STEP SIZE USED", "POSITION UNITS", "NOMINAL FREQUENCY",
        "ANTENNA SEPARATION", "PULSER VOLTAGE (V)", "NUMBER OF STACKS", "SURVEY MODE")


def strength(b):
    if b[3] < 250:
        return b[3] / 375.0 * 463.68
    if b[2] < 250:
        return b[2] / 75.0 * 463.68
    if b[1] < 250:
        return b[1] / 15.0 * 463.68
    return b[0] / 3.0 * 463.68


def main(hd_path, dt1_path):
    lines = open(hd_path, "rb").read().decode("latin-1").replace("\r\n", "\n").split("\n")
    traces = samples = 0
    survey = ""
    names = list(NAMES)
    pcd = -1
    for line in lines:
        upper = line.upper()
        if "NUMBER OF TRACES" in upper:
            traces = int(line.split("=")[1])
        elif "NUMBER OF PTS/TRC" in upper:
            samples = int(line.split("=")[1])
        elif "SURVEY MODE" in upper:
            survey = line.split("=", 1)[1]
        elif "TRACEHEADERDEF_" in line and not any(k in upper for k in KEYS):
            digits = ""
            for c in line[15:]:
                if not c.isdigit():
                    break
                digits += c
            n = int(digits or "0")
            if 2 <= n <= 26 and "=" in line:
                names[n - 1] = line.split("=", 1)[1]
                if "PCD" in names[n - 1]:
                    pcd = n - 1
    trans = "E_TRANSILLUMINATION" in survey
    q = lambda s: '"' + s.replace('"', '""') + '"'
    # One name per column, by the word each column holds; the word-22 column keeps the name of entry 21.
    tail = [names[i] for i in list(range(14, 22)) + [23, 24, 25]]
    if trans:
        header = names[0:8] + ["Receiver angle", "Transmitter angle", "Transmitter Voltage",
                               "Antenna Frequency"] + tail
    else:
        header = names[0:9] + [names[10], names[12]] + tail
    header = [q(n) for n in header]
    out = ["".join(h + "," for h in header)]
    data = open(dt1_path, "rb").read()
    record = 128 + 2 * samples
    for t in range(traces):
        h = data[t * record:t * record + 128]
        f = lambda o: struct.unpack_from("<f", h, o)[0]
        trunc = lambda v: int(v)
        fields = [str(trunc(f(0))), "%.3f" % f(4), str(trunc(f(8))), "%.3f" % f(12),
                  str(struct.unpack_from("<i", h, 16)[0]), str(trunc(f(20))), "%.3f" % f(24),
                  str(trunc(f(28)))]
        if trans:
            fields += ["%.2f" % f(o) for o in (40, 44, 48, 52)]
        else:
            fields += ["%.7f" % struct.unpack_from("<d", h, o)[0] for o in (32, 40, 48)]
        fields += ["%.3f" % f(4 * w) for w in range(14, 21)]
        fields.append(q("0x%x" % struct.unpack_from("<I", h, 88)[0]))
        fields.append("%.19g" % f(92))
        flag = struct.unpack_from("<I", h, 96)[0] != 0
        fields.append("1" if flag else "0")
        fields.append(q(h[100:128].split(b"\0")[0].decode("latin-1") if flag else ""))
        row = "".join(x + "," for x in fields)
        if pcd > 0:
            parts = row.split(",")[:-1]
            if pcd < len(parts):
                parts[pcd] = "%.3f" % strength(h[4 * pcd:4 * pcd + 4])
                row = "".join(x + "," for x in parts)
        out.append(row)
    sys.stdout.buffer.write("".join(r + "\r\n" for r in out).encode("latin-1"))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
