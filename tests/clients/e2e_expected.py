"""What the client programs must write back, computed the way the host
reads it: number forms, the calculation server's default outputs for given
inputs, each program's result layout, and fault reports."""

import json
import math
import re


FAULT_TAIL = (r" faultcode=(SOAP-ENV:)?Server"
              r" faultstring=fallo simulado del servidor de calculo"
              r" faultactor=urn:OrovelaCalculo:servidor-de-pruebas"
              r" detail=operacion %s: fallo simulado")
FAULT_HEAD = "error interno error interno error interno "


# -- number forms, as the host reads them ---------------------------------

def text_form(x, sep="."):
    if isinstance(x, int):
        return str(x)
    if math.isnan(x):
        return "NaN"
    if math.isinf(x):
        return "Inf" if x > 0 else "-Inf"
    if x == 0:
        return "0"
    mantissa, exponent = ("%.14e" % abs(x)).split("e")
    exponent = int(exponent)
    digits = mantissa.replace(".", "").rstrip("0") or "0"
    sign = "-" if x < 0 else ""
    if exponent >= 15 or exponent < -4:
        body = digits[0] + (sep + digits[1:] if len(digits) > 1 else "")
        return "%s%sE%s%02d" % (sign, body, "-" if exponent < 0 else "+",
                                abs(exponent))
    if exponent >= 0:
        whole = digits[:exponent + 1].ljust(exponent + 1, "0")
        frac = digits[exponent + 1:]
    else:
        whole, frac = "0", "0" * (-exponent - 1) + digits
    return sign + whole + (sep + frac if frac else "")


def print_form(x, sep="."):
    return ("-" if x < 0 else " ") + text_form(abs(x), sep) + " "


# -- the server's default outputs, recomputed from the inputs --------------

def default_outputs(table, args):
    """What mode normal answers for in arguments `args` (role -> value)."""
    flat = []
    for entry in table:
        if entry["direction"] != "in":
            continue
        v = args[entry["role"]]
        if isinstance(v, str):
            flat.append(len(v))
        elif isinstance(v, list):
            flat.append(len(v))
            flat.extend(v)
        else:
            flat.append(v)
    n = len(flat)
    total = 0.0
    for j, v in enumerate(flat):
        total += (j + 1) * v
    outs = {}
    for entry in table:
        role = entry["role"]
        if entry["direction"] != "out":
            continue
        m = re.match(r"out(Value|Rows|Cols|Grid)(\d+)$", role)
        kind, g = m.group(1), int(m.group(2))
        if kind == "Value":
            outs[role] = total + g
        elif kind == "Rows":
            outs[role] = g
        elif kind == "Cols":
            outs[role] = n
        else:
            outs[role] = [flat[i % n] + 100 * g + i // n for i in range(g * n)]
    return outs


def result_lines(program, outs, sep=".", iso_grids=None):
    """The result layout of `program` for outputs `outs` (role -> value);
    counts of ISO grids are integers."""
    lines = []
    if program == "remcalc-MLCV":
        return [text_form(float(outs.get("outValue%d" % k, 0)), sep)
                for k in range(1, 8)]
    if program == "remcalc-VOLUMENES":
        lines.append(text_form(float(outs.get("outValue1", 0)), sep))
    grids = {"remcalc-TLS": 2, "remcalc-VOLUMENES": 5, "remcalc": 8,
             "remcalc-PERFILES": 4, "remcalc-GOTA": 2}[program]
    for g in range(1, grids + 1):
        rows = outs.get("outRows%d" % g, 0)
        cols = outs.get("outCols%d" % g, 0)
        if program == "remcalc":
            rows, cols = int(rows), int(cols)
            count = rows * cols
        else:
            rows, cols = float(rows), float(cols)
            product = rows * cols
            count = (math.floor(product) if program == "remcalc-VOLUMENES"
                     else round(product))  # Python rounds half to even
        lines += [text_form(rows, sep), text_form(cols, sep)]
        lines += [print_form(e, sep)
                  for e in outs.get("outGrid%d" % g, [])[:max(count, 0)]]
    return lines


def plan(**outputs):
    return "plan:" + json.dumps(outputs)
