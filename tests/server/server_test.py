"""The calculation server's descriptions work for an independent client.

The literal styles are called through python3-zeep from the published
descriptions; rpc/encoded through a handmade envelope (zeep does not send
SOAP-encoded arrays). Every call checks what the server recorded against
what was sent, and the reply that arrived against the outputs the server
recorded: the end-to-end tests of the clients take those records as the
answer. The default formulas are checked on the worked example of the
README.
"""

import json
import os
import sys
import time
import unittest
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from calcserver import CalcServer  # noqa: E402

import zeep  # noqa: E402

ENV = "http://schemas.xmlsoap.org/soap/envelope/"
ENC = "http://schemas.xmlsoap.org/soap/encoding/"
XSI = "http://www.w3.org/2001/XMLSchema-instance"
TNS = "urn:OrovelaCalculo"

SERVER = None


def setUpModule():
    global SERVER
    SERVER = CalcServer().start()


def tearDownModule():
    SERVER.stop()


def sample_inputs(args):
    """In values that differ by position, with awkward doubles among them."""
    values = {}
    for k, a in enumerate(args, start=1):
        role, kind = a["role"], a["kind"]
        if a["direction"] == "out":
            values[role] = [] if kind == "vector" else 0
        elif kind == "text":
            values[role] = "ñandú %d" % k if role == "header1" else "t%d" % k
        elif kind == "double":
            values[role] = k + 0.25 if k % 4 else -1.5e-300
        else:
            values[role] = [k + 0.1 * i for i in range(k % 3)]
            if k == 3:
                values[role] += [0.1, -2.5e-300, 6.02214076e23]
    return values


# -- rpc/encoded by hand ----------------------------------------------------

def encoded_envelope(op, args, values):
    def esc(s):
        return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")

    parts = []
    for a in args:
        role, kind, v = a["role"], a["kind"], values[a["role"]]
        if kind == "text":
            parts.append('<%s xsi:type="xsd:string">%s</%s>' % (role, esc(v), role))
        elif kind == "double":
            parts.append('<%s xsi:type="xsd:double">%r</%s>' % (role, float(v), role))
        elif kind == "int":
            parts.append('<%s xsi:type="xsd:int">%d</%s>' % (role, v, role))
        else:
            items = "".join("<item>%r</item>" % float(e) for e in v)
            parts.append('<%s xsi:type="SOAP-ENC:Array" SOAP-ENC:arrayType="xsd:double[%d]">%s</%s>'
                         % (role, len(v), items, role))
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<SOAP-ENV:Envelope xmlns:SOAP-ENV="%s" xmlns:SOAP-ENC="%s" xmlns:xsi="%s"'
            ' xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:m="%s"'
            ' SOAP-ENV:encodingStyle="%s"><SOAP-ENV:Body><m:%s>%s</m:%s>'
            '</SOAP-ENV:Body></SOAP-ENV:Envelope>'
            % (ENV, ENC, XSI, TNS, ENC, op, "".join(parts), op)).encode("utf-8")


def post(url, body, op):
    req = urllib.request.Request(url, data=body, headers={
        "Content-Type": "text/xml; charset=utf-8",
        "SOAPAction": '"%s#%s"' % (TNS, op)})
    try:
        with urllib.request.urlopen(req, timeout=30) as r:
            return r.status, r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.read()


def soap_address(wsdl_url):
    with urllib.request.urlopen(wsdl_url, timeout=10) as r:
        wsdl = ET.fromstring(r.read())
    addr = wsdl.find(".//{http://schemas.xmlsoap.org/wsdl/soap/}address")
    return addr.get("location")


def decode_encoded_response(body):
    """{accessor: value} of an rpc/encoded response, following href."""
    root = ET.fromstring(body)
    entries = [e for e in root.find("{%s}Body" % ENV)]
    by_id = {e.get("id"): e for e in entries if e.get("id")}
    result = {}
    for acc in entries[0]:
        target = acc
        if acc.get("href"):
            target = by_id[acc.get("href")[1:]]
        items = list(target)
        if target.get("{%s}arrayType" % ENC) is not None:
            result[acc.tag] = [float(i.text) for i in items]
        elif acc.tag == "Result":
            result[acc.tag] = target.text or ""
        else:
            result[acc.tag] = float(target.text)
    return result


def vector_of(v):
    if v is None:
        return []
    if isinstance(v, dict) or hasattr(v, "item"):
        return list(v["item"] or [])
    return list(v)


class DefaultOutputsInEveryStyle(unittest.TestCase):

    def test_every_operation_round_trips(self):
        table = SERVER.operations()
        for op, args in table.items():
            self.assertEqual([a["role"] for a in args[:2]],
                             ["header1", "header2"], op)
        zeep_clients = {s: zeep.Client(SERVER.wsdl_url(s, "normal"))
                        for s in ("rpc-literal", "doc-literal")}
        address = soap_address(SERVER.wsdl_url("rpc-encoded", "normal"))
        self.assertEqual(address, SERVER.soap_url("rpc-encoded", "normal"))
        for op, args in table.items():
            values = sample_inputs(args)
            for style in ("rpc-encoded", "rpc-literal", "doc-literal"):
                with self.subTest(op=op, style=style):
                    if style == "rpc-encoded":
                        status, body = post(address, encoded_envelope(op, args, values), op)
                        self.assertEqual(status, 200, body)
                        got = decode_encoded_response(body)
                    else:
                        kw = {a["role"]: ({"item": values[a["role"]]} if a["kind"] == "vector"
                                          else values[a["role"]]) for a in args}
                        r = getattr(zeep_clients[style].service, op)(**kw)
                        got = {"Result": r["Result"]}
                        for a in args:
                            if a["direction"] == "out":
                                v = r[a["role"]]
                                got[a["role"]] = vector_of(v) if a["kind"] == "vector" else v
                    call = SERVER.last_call()
                    self.assertEqual(got, call["outputs"])
                    self.assertEqual(list(got), ["Result"] + [
                        a["role"] for a in args if a["direction"] == "out"])
                    self.assertEqual(call["operation"], op)
                    self.assertEqual(call["style"], style)
                    self.assertEqual(list(call["args"]), [a["role"] for a in args])
                    self.assertEqual(call["sentOrder"], [a["role"] for a in args])
                    self.assertEqual(call["args"], values)


class PlansAndModes(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.args = SERVER.operations()["tls"]

    def call(self, mode, header2="h2", style="rpc-encoded", **query):
        values = sample_inputs(self.args)
        values["header2"] = header2
        address = soap_address(SERVER.wsdl_url(style, mode, **query))
        return post(address, encoded_envelope("tls", self.args, values), "tls")

    def test_plan_gives_exact_values_and_special_doubles(self):
        plan = {"reply": "Error: no es un error", "outRows1": 2.5, "outCols1": 1,
                "outGrid1": [1, -2.5e-300, "INF", "-INF", "NaN", 0.1], "outRows2": 3}
        status, body = self.call("normal", "plan:" + json.dumps(plan))
        self.assertEqual(status, 200)
        got = decode_encoded_response(body)
        self.assertEqual(got["Result"], "Error: no es un error")
        self.assertEqual((got["outRows1"], got["outCols1"], got["outRows2"], got["outCols2"]),
                         (2.5, 1.0, 3.0, 0.0))
        g = got["outGrid1"]
        self.assertEqual(g[:2] + g[5:], [1.0, -2.5e-300, 0.1])
        self.assertEqual(g[2:4], [float("inf"), float("-inf")])
        self.assertNotEqual(g[4], g[4])
        self.assertIn(b">NaN<", body)
        self.assertEqual(got["outGrid2"], [])
        self.assertEqual(SERVER.last_call()["outputs"]["outGrid1"][2:5], ["INF", "-INF", "NaN"])

    def test_plan_can_leave_accessors_out(self):
        for omit, left in ((["outGrid1", "Result"], ["outRows1", "outCols1", "outRows2", "outCols2", "outGrid2"]),
                           ("all", ["Result"])):
            with self.subTest(omit=omit):
                status, body = self.call("normal", "plan:" + json.dumps({"omit": omit, "outRows1": 4}))
                self.assertEqual(status, 200)
                self.assertEqual(list(decode_encoded_response(body)), left)

    def test_fault_modes_carry_all_four_fields(self):
        for mode, status_wanted in (("fault", 200), ("http500-fault", 500)):
            with self.subTest(mode=mode):
                status, body = self.call(mode)
                self.assertEqual(status, status_wanted)
                fault = ET.fromstring(body).find("{%s}Body/{%s}Fault" % (ENV, ENV))
                self.assertEqual([fault.findtext(f) for f in
                                  ("faultcode", "faultstring", "faultactor", "detail")],
                                 ["SOAP-ENV:Server", "fallo simulado del servidor de calculo",
                                  "urn:OrovelaCalculo:servidor-de-pruebas",
                                  "operacion tls: fallo simulado"])
        # zeep sees the same fault through the literal description.
        client = zeep.Client(SERVER.wsdl_url("doc-literal", "http500-fault"))
        kw = {a["role"]: ({"item": []} if a["kind"] == "vector" else
                          ("x" if a["kind"] == "text" else 0)) for a in self.args}
        with self.assertRaises(zeep.exceptions.Fault) as cm:
            client.service.tls(**kw)
        self.assertEqual(cm.exception.message, "fallo simulado del servidor de calculo")
        self.assertEqual(cm.exception.actor, "urn:OrovelaCalculo:servidor-de-pruebas")

    def test_broken_replies(self):
        status, body = self.call("http500")
        self.assertEqual(status, 500)
        self.assertTrue(body.startswith(b"<html>") and b"Fault" not in body)
        status, body = self.call("not-xml")
        self.assertEqual((status, body), (200, "Servidor de calculo en mantenimiento; esto no es XML.\n".encode()))
        status, body = self.call("truncated")
        whole = self.call("normal")[1]
        self.assertEqual(body, whole[:len(whole) // 2])
        status, body = self.call("error-reply")
        self.assertEqual(decode_encoded_response(body)["Result"], "error: datos insuficientes")

    def test_hostile_doctypes(self):
        _, body = self.call("bomb")
        self.assertIn(b"<!ENTITY lol9", body)
        self.assertIn(b">&lol9;</Result>", body)
        _, body = self.call("xxe")
        self.assertIn(b'<!ENTITY xxe SYSTEM "file://', body)
        self.assertIn(b">&xxe;</Result>", body)
        self.assertNotIn(b"OROVELA-XXE-MARKER", body)
        # Apart from its DOCTYPE the reply is the normal one.
        start = body.index(b"<SOAP-ENV:Envelope")
        self.assertEqual(ET.fromstring(body[start:].replace(b"&xxe;", b"ok")).tag,
                         "{%s}Envelope" % ENV)

    def test_deep_reply_is_well_formed_and_deep(self):
        for style in ("rpc-encoded", "doc-literal"):
            with self.subTest(style=style):
                _, body = self.call("deep", style=style)
                self.assertIn(b">" + b"<a>" * 100000 + b"</a>" * 100000 + b"</", body)
                self.assertEqual(body.count(b"<a>"), 100000)

    def test_multiref_reply_resolves_to_the_normal_one(self):
        _, normal = self.call("normal")
        _, multi = self.call("multiref")
        self.assertIn(b'href="#id', multi)
        self.assertNotIn(b"href", normal)
        # outCols2 and another accessor with the same value share a multiRef.
        hrefs = [e.get("href") for e in ET.fromstring(multi).find("{%s}Body" % ENV)[0]]
        self.assertTrue(all(hrefs))
        self.assertLess(len(set(hrefs)), len(hrefs))
        self.assertEqual(decode_encoded_response(multi), decode_encoded_response(normal))

    def test_huge_counts(self):
        got = decode_encoded_response(self.call("huge-count")[1])
        self.assertEqual((got["outRows1"], got["outCols1"], got["outGrid1"]), (1e300, 1e300, [1.0, 2.0, 3.0]))

    def test_slow_mode_takes_its_delay_from_the_description_url(self):
        address = soap_address(SERVER.wsdl_url("rpc-encoded", "slow", delay=1))
        self.assertTrue(address.endswith("/soap/rpc-encoded/slow?delay=1"))
        started = time.monotonic()
        status, _ = self.call("slow", delay=1)
        self.assertEqual(status, 200)
        self.assertGreaterEqual(time.monotonic() - started, 1.0)

    def test_invalid_plan_is_a_client_fault(self):
        status, body = self.call("normal", "plan:{nope")
        self.assertEqual(status, 500)
        fault = ET.fromstring(body).find("{%s}Body/{%s}Fault" % (ENV, ENV))
        self.assertEqual((fault.findtext("faultcode"), fault.findtext("faultstring")),
                         ("SOAP-ENV:Client", "plan: invalid JSON"))


class DefaultFormulas(unittest.TestCase):
    """The README's worked example of the default outputs."""

    def test_worked_example(self):
        args = SERVER.operations()["tls"]
        values = {a["role"]: [] if a["kind"] == "vector" else 0 for a in args}
        values.update(header1="ab", header2="c", inVector1=[1.5, 2])
        address = soap_address(SERVER.wsdl_url("rpc-encoded", "normal"))
        status, body = post(address, encoded_envelope("tls", args, values), "tls")
        self.assertEqual(status, 200, body)
        self.assertEqual(decode_encoded_response(body), {
            "Result": "ok", "outRows1": 1.0, "outCols1": 6.0,
            "outGrid1": [102, 101, 102, 101.5, 102, 100],
            "outRows2": 2.0, "outCols2": 6.0,
            "outGrid2": [202, 201, 202, 201.5, 202, 200,
                         203, 202, 203, 202.5, 203, 201]})


if __name__ == "__main__":
    unittest.main(verbosity=2)
