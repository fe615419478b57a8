"""What the client programs must write back, read the way the host reads
it: the number forms (an independent model of the client's own), the
server's answer in the host's form, and fault reports. The values come
from the server's record of what it answered, never recomputed here."""

import json
import math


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


# -- the results as the host reads them ------------------------------------

def out_roles(tables, operations):
    """The out values a client of `operations` writes, in call order: those
    of all its operations (one it was not answered is 0, or an empty
    vector), so a client that makes one of several calls writes the blocks
    of the others unfilled."""
    roles = []
    for op in operations:
        for entry in tables[op]:
            if entry["direction"] == "out" and entry not in roles:
                roles.append(entry)
    return roles


def answer_lines(tables, operations, outputs, sep="."):
    """TEMPORAL after a reply of the server's with out values `outputs`
    (role -> value, as /last-call records them): each outValue<k> a number
    line; each outRows<g>, outCols<g>, outGrid<g> a grid block; any other
    vector a vector block (its element count, then the elements). A grid's
    element count is its exact product: the cases that reach here have
    integral counts, and the programs' own rounding rules are checked by
    explicit cases."""
    lines = []
    for entry in out_roles(tables, operations):
        role, kind = entry["role"], entry["kind"]
        value = outputs.get(role)
        if role.startswith(("outCols", "outGrid")):
            continue
        if role.startswith("outRows"):
            g = role[len("outRows"):]
            rows = number(value)
            cols = number(outputs.get("outCols" + g))
            grid = [number(e) for e in outputs.get("outGrid" + g) or []]
            product = rows * cols
            assert product == int(product), ("non-integral grid count", role)
            lines += [text_form(int(rows) if kind == "int" else rows, sep),
                      text_form(int(cols) if kind == "int" else cols, sep)]
            lines += [print_form(e, sep) for e in grid[:max(int(product), 0)]]
        elif kind == "vector":
            elements = [number(e) for e in value or []]
            lines.append(text_form(len(elements), sep))
            lines += [print_form(e, sep) for e in elements]
        else:
            lines.append(text_form(number(value), sep))
    return lines


def number(v):
    """A double as /last-call records it (the special values as texts)."""
    if v is None:
        return 0.0
    if isinstance(v, str):
        return {"INF": math.inf, "-INF": -math.inf, "NaN": math.nan}[v]
    return float(v)


def plan(**outputs):
    return "plan:" + json.dumps(outputs)
