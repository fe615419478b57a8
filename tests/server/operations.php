<?php
// The calculation service's operations: their argument tables, the service
// descriptions generated from them and the default outputs.
//
// An argument is [role, kind, direction]. Kinds: 'text' (xsd:string),
// 'double' (xsd:double), 'int' (xsd:int), 'vector' (array of xsd:double).
// Every argument is by reference: in all three binding styles the request
// carries every argument, in call order, and the response carries the
// return part `Result` followed by the out arguments in call order.

const CALC_NS = 'urn:OrovelaCalculo';
const CALC_SERVICE = 'CalculoRemoto';
const SOAP_ENC_NS = 'http://schemas.xmlsoap.org/soap/encoding/';
const CALC_STYLES = ['rpc-encoded', 'rpc-literal', 'doc-literal'];

function calcArg(string $decl): array {
    // "k:role" with k = t (text), d (double), i (int), v (vector); a leading
    // '>' marks an out argument.
    $out = $decl[0] === '>';
    if ($out) $decl = substr($decl, 1);
    [$k, $role] = explode(':', $decl, 2);
    $kinds = ['t' => 'text', 'd' => 'double', 'i' => 'int', 'v' => 'vector'];
    return [$role, $kinds[$k], $out ? 'out' : 'in'];
}

function calcArgs(string $decls): array {
    return array_map('calcArg', preg_split('/\s+/', trim($decls)));
}

// Result grids 1..n as out arguments; counts of kind $k ('d' or 'i').
function calcGrids(int $n, string $k): string {
    $s = '';
    for ($g = 1; $g <= $n; $g++) $s .= " >$k:outRows$g >$k:outCols$g >v:outGrid$g";
    return $s;
}

function calcOperations(): array {
    static $ops = null;
    if ($ops !== null) return $ops;
    $iso = 'v:inVector1 v:inVector2 v:inVector3 v:inVector4 d:inValue1'
         . ' v:inVector5 v:inVector6 v:inVector7 v:inVector8';
    $ops = [
        'tls' => calcArgs('t:header1 t:header2 v:inVector1 v:inVector2' . calcGrids(2, 'd')),
        'VOLUMENES' => calcArgs(
            't:header1 t:header2 d:inValue1 v:inVector1 v:inVector2 v:inVector3'
            . ' d:inValue2 v:inVector4 v:inVector5'
            . ' d:inValue3 d:inValue4 d:inValue5 d:inValue6 d:inValue7 d:inValue8'
            . ' v:inVector6 v:inVector7 v:inVector8'
            . ' d:inValue9 d:inValue10 d:inValue11 d:inValue12 d:inValue13 d:inValue14'
            . ' >d:outValue1' . calcGrids(5, 'd')),
        'ISO' => calcArgs("t:header1 t:header2 t:selector $iso" . calcGrids(3, 'i')),
        'ISO_KRIGEADO' => calcArgs(
            "t:header1 t:header2 $iso"
            . ' d:inValue2 d:inValue3 d:inValue4 d:inValue5 d:inValue6 d:inValue7 d:inValue8'
            . calcGrids(8, 'i')),
        'PERFILES' => calcArgs(
            't:header1 t:header2 v:inVector1 v:inVector2 v:inVector3 v:inVector4 v:inVector5'
            . ' d:inValue1 v:inVector6 v:inVector7 v:inVector8 v:inVector9'
            . ' d:inValue2 d:inValue3 d:inValue4 d:inValue5 d:inValue6' . calcGrids(4, 'd')),
        'GOTA' => calcArgs(
            't:header1 t:header2 v:inVector1 v:inVector2 v:inVector3 v:inVector4 v:inVector5'
            . ' d:inValue1 d:inValue2 d:inValue3 d:inValue4 d:inValue5 d:inValue6'
            . calcGrids(2, 'd')),
        'MLCV' => calcArgs(
            't:header1 t:header2 v:inVector1 v:inVector2 v:inVector3 v:inVector4'
            . ' >d:outValue1 >d:outValue2 >d:outValue3 >d:outValue4 >d:outValue5'
            . ' >d:outValue6 >d:outValue7'),
    ];
    return $ops;
}

function calcXsdType(string $kind, string $style): string {
    switch ($kind) {
        case 'text': return 'xsd:string';
        case 'double': return 'xsd:double';
        case 'int': return 'xsd:int';
        default: return 'tns:ArrayOfDouble';
    }
}

function calcEsc(string $s): string {
    return htmlspecialchars($s, ENT_XML1 | ENT_QUOTES, 'UTF-8');
}

// The service description of one binding style whose endpoint is $address,
// in the namespace $namespace (by default CALC_NS).
function calcWsdl(string $style, string $address, string $namespace = CALC_NS): string {
    $ops = calcOperations();
    $rpc = $style !== 'doc-literal';
    $encoded = $style === 'rpc-encoded';
    $use = $encoded
        ? 'use="encoded" encodingStyle="' . SOAP_ENC_NS . '"'
        : 'use="literal"';
    $ns = calcEsc($namespace);
    $x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    $x .= "<definitions name=\"" . CALC_SERVICE . "\" targetNamespace=\"$ns\"\n"
        . "  xmlns=\"http://schemas.xmlsoap.org/wsdl/\"\n"
        . "  xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\"\n"
        . "  xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\"\n"
        . "  xmlns:soapenc=\"" . SOAP_ENC_NS . "\"\n"
        . "  xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
        . "  xmlns:tns=\"$ns\">\n";
    $x .= " <types>\n";
    $form = $rpc ? 'unqualified' : 'qualified';
    $x .= "  <xsd:schema targetNamespace=\"$ns\" elementFormDefault=\"$form\">\n";
    if ($encoded) {
        $x .= "   <xsd:import namespace=\"" . SOAP_ENC_NS . "\"/>\n"
            . "   <xsd:import namespace=\"http://schemas.xmlsoap.org/wsdl/\"/>\n"
            . "   <xsd:complexType name=\"ArrayOfDouble\">\n"
            . "    <xsd:complexContent>\n"
            . "     <xsd:restriction base=\"soapenc:Array\">\n"
            . "      <xsd:attribute ref=\"soapenc:arrayType\" wsdl:arrayType=\"xsd:double[]\"/>\n"
            . "     </xsd:restriction>\n"
            . "    </xsd:complexContent>\n"
            . "   </xsd:complexType>\n";
    } else {
        $x .= "   <xsd:complexType name=\"ArrayOfDouble\">\n"
            . "    <xsd:sequence>\n"
            . "     <xsd:element name=\"item\" type=\"xsd:double\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>\n"
            . "    </xsd:sequence>\n"
            . "   </xsd:complexType>\n";
    }
    if (!$rpc) {
        foreach ($ops as $name => $args) {
            $x .= "   <xsd:element name=\"$name\">\n    <xsd:complexType>\n     <xsd:sequence>\n";
            foreach ($args as [$role, $kind, $dir]) {
                $x .= "      <xsd:element name=\"$role\" type=\"" . calcXsdType($kind, $style) . "\"/>\n";
            }
            $x .= "     </xsd:sequence>\n    </xsd:complexType>\n   </xsd:element>\n";
            $x .= "   <xsd:element name=\"{$name}Response\">\n    <xsd:complexType>\n     <xsd:sequence>\n";
            $x .= "      <xsd:element name=\"Result\" type=\"xsd:string\"/>\n";
            foreach ($args as [$role, $kind, $dir]) {
                if ($dir === 'out') {
                    $x .= "      <xsd:element name=\"$role\" type=\"" . calcXsdType($kind, $style) . "\"/>\n";
                }
            }
            $x .= "     </xsd:sequence>\n    </xsd:complexType>\n   </xsd:element>\n";
        }
    }
    $x .= "  </xsd:schema>\n </types>\n";
    foreach ($ops as $name => $args) {
        if ($rpc) {
            $x .= " <message name=\"{$name}Request\">\n";
            foreach ($args as [$role, $kind, $dir]) {
                $x .= "  <part name=\"$role\" type=\"" . calcXsdType($kind, $style) . "\"/>\n";
            }
            $x .= " </message>\n <message name=\"{$name}Response\">\n";
            $x .= "  <part name=\"Result\" type=\"xsd:string\"/>\n";
            foreach ($args as [$role, $kind, $dir]) {
                if ($dir === 'out') {
                    $x .= "  <part name=\"$role\" type=\"" . calcXsdType($kind, $style) . "\"/>\n";
                }
            }
            $x .= " </message>\n";
        } else {
            $x .= " <message name=\"{$name}Request\">\n  <part name=\"parameters\" element=\"tns:$name\"/>\n </message>\n";
            $x .= " <message name=\"{$name}Response\">\n  <part name=\"parameters\" element=\"tns:{$name}Response\"/>\n </message>\n";
        }
    }
    $x .= " <portType name=\"" . CALC_SERVICE . "PortType\">\n";
    foreach ($ops as $name => $args) {
        $order = $rpc ? ' parameterOrder="' . implode(' ', array_column($args, 0)) . '"' : '';
        $x .= "  <operation name=\"$name\"$order>\n"
            . "   <input message=\"tns:{$name}Request\"/>\n"
            . "   <output message=\"tns:{$name}Response\"/>\n"
            . "  </operation>\n";
    }
    $x .= " </portType>\n";
    $x .= " <binding name=\"" . CALC_SERVICE . "Binding\" type=\"tns:" . CALC_SERVICE . "PortType\">\n"
        . "  <soap:binding style=\"" . ($rpc ? 'rpc' : 'document')
        . "\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>\n";
    $bodyNs = $rpc ? " namespace=\"$ns\"" : '';
    foreach ($ops as $name => $args) {
        $x .= "  <operation name=\"$name\">\n"
            . "   <soap:operation soapAction=\"$ns#$name\" style=\"" . ($rpc ? 'rpc' : 'document') . "\"/>\n"
            . "   <input><soap:body $use$bodyNs/></input>\n"
            . "   <output><soap:body $use$bodyNs/></output>\n"
            . "  </operation>\n";
    }
    $x .= " </binding>\n";
    $x .= " <service name=\"" . CALC_SERVICE . "\">\n"
        . "  <port name=\"" . CALC_SERVICE . "Port\" binding=\"tns:" . CALC_SERVICE . "Binding\">\n"
        . "   <soap:address location=\"" . calcEsc($address) . "\"/>\n"
        . "  </port>\n </service>\n</definitions>\n";
    return $x;
}

// Number of characters (code points) of a UTF-8 text.
function calcTextLength(?string $s): int {
    if ($s === null || $s === '') return 0;
    $n = preg_match_all('/./us', $s);
    return $n === false ? strlen($s) : $n;
}

// The in arguments flattened in call order: a text gives its length, a
// double itself, a vector its element count followed by its elements.
function calcFlatten(array $args, array $values): array {
    $flat = [];
    foreach ($args as [$role, $kind, $dir]) {
        if ($dir !== 'in') continue;
        $v = $values[$role] ?? null;
        switch ($kind) {
            case 'text': $flat[] = (float)calcTextLength($v); break;
            case 'double':
            case 'int': $flat[] = (float)($v ?? 0); break;
            default:
                $v = $v ?? [];
                $flat[] = (float)count($v);
                foreach ($v as $e) $flat[] = (float)$e;
        }
    }
    return $flat;
}

// Default outputs of an operation from its in arguments (see README):
//   S = sum over j of (j + 1) * flat[j], added left to right;
//   out value k (outValue<k>) = S + k;
//   grid g: rows g, columns L = len(flat), element i (0 <= i < g * L) =
//   flat[i mod L] + 100 * g + floor(i / L).
//   out vector k (outVector<k>, a vector of no grid): L elements, element
//   i = flat[i] + 1000 * k.
function calcDefaultOutputs(array $args, array $values): array {
    $flat = calcFlatten($args, $values);
    $L = count($flat);
    $S = 0.0;
    foreach ($flat as $j => $f) $S += ($j + 1) * $f;
    $out = ['Result' => 'ok'];
    foreach ($args as [$role, $kind, $dir]) {
        if ($dir !== 'out') continue;
        if (preg_match('/^outValue(\d+)$/', $role, $m)) {
            $out[$role] = $S + (int)$m[1];
        } elseif (preg_match('/^outRows(\d+)$/', $role, $m)) {
            $out[$role] = $kind === 'int' ? (int)$m[1] : (float)$m[1];
        } elseif (preg_match('/^outCols(\d+)$/', $role, $m)) {
            $out[$role] = $kind === 'int' ? $L : (float)$L;
        } elseif (preg_match('/^outVector(\d+)$/', $role, $m)) {
            $k = (int)$m[1];
            $out[$role] = array_map(fn($f) => $f + 1000 * $k, $flat);
        } elseif (preg_match('/^outGrid(\d+)$/', $role, $m)) {
            $g = (int)$m[1];
            $grid = [];
            for ($i = 0; $i < $g * $L; $i++) {
                $grid[] = $flat[$i % $L] + 100 * $g + intdiv($i, $L);
            }
            $out[$role] = $grid;
        }
    }
    return $out;
}
