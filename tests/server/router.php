<?php
// Router of the calculation server for tests and the example job, run by
// `php -S 127.0.0.1:PORT router.php` (see README.md for every URL and mode).
//
// State shared between requests (the last call, the description files that
// SoapServer loads) lives in the directory named by OROVELA_CALCSERVER_STATE,
// or in a per-port directory under the system's temporary directory. Files
// are replaced by rename so that concurrent workers never see a torn file.

require __DIR__ . '/operations.php';

ini_set('serialize_precision', '-1');
ini_set('precision', '-1');
ini_set('soap.wsdl_cache_enabled', '0');
ini_set('display_errors', 'stderr');

const CALC_MODES = ['normal', 'error-reply', 'fault', 'http500', 'http500-fault',
    'not-xml', 'truncated', 'bomb', 'xxe', 'deep', 'slow', 'multiref', 'huge-count',
    'tally'];

const CALC_ERROR_REPLY = 'error: datos insuficientes';
const CALC_FAULT_CODE = 'Server';
const CALC_FAULT_STRING = 'fallo simulado del servidor de calculo';
const CALC_FAULT_ACTOR = 'urn:OrovelaCalculo:servidor-de-pruebas';
const CALC_HTTP500_BODY = "<html><head><title>500 Internal Server Error</title></head>"
    . "<body><h1>Internal Server Error</h1></body></html>\n";
const CALC_NOT_XML_BODY = "Servidor de calculo en mantenimiento; esto no es XML.\n";
const CALC_XXE_MARKER = 'OROVELA-XXE-MARKER-7f3a';
const CALC_DEEP_LEVELS = 100000;

function calcStateDir(): string {
    $dir = getenv('OROVELA_CALCSERVER_STATE');
    if ($dir === false || $dir === '') {
        $dir = sys_get_temp_dir() . '/orovela-calcserver-' . $_SERVER['SERVER_PORT'];
    }
    if (!is_dir($dir)) @mkdir($dir, 0700, true);
    return $dir;
}

function calcWriteAtomically(string $path, string $content): void {
    $tmp = $path . '.' . getmypid() . '.tmp';
    file_put_contents($tmp, $content);
    rename($tmp, $path);
}

// JSON cannot carry the special doubles; they are spelled as texts.
function calcJsonSafe($v) {
    if (is_float($v)) {
        if (is_nan($v)) return 'NaN';
        if (is_infinite($v)) return $v > 0 ? 'INF' : '-INF';
        return $v;
    }
    if (is_array($v)) return array_map('calcJsonSafe', $v);
    return $v;
}

function calcJson($v): string {
    return json_encode(calcJsonSafe($v),
        JSON_PRETTY_PRINT | JSON_UNESCAPED_SLASHES | JSON_UNESCAPED_UNICODE
        | JSON_PRESERVE_ZERO_FRACTION | JSON_INVALID_UTF8_SUBSTITUTE) . "\n";
}

function calcPlainReply(int $status, string $type, string $body): void {
    http_response_code($status);
    header("Content-Type: $type");
    echo $body;
}

// A double from a plan: a JSON number or one of the texts INF, -INF, NaN.
function calcPlanDouble($v): float {
    if (is_string($v)) {
        switch ($v) {
            case 'INF': return INF;
            case '-INF': return -INF;
            case 'NaN': return NAN;
        }
        throw new SoapFault('Client', "plan: not a number: $v");
    }
    if (!is_int($v) && !is_float($v)) throw new SoapFault('Client', 'plan: not a number');
    return (float)$v;
}

class CalcService {
    public string $style;
    public string $mode;
    public ?string $operation = null;
    public ?array $received = null;
    public ?array $outputs = null;
    // Accessors a plan asks to leave out of the reply.
    public array $omit = [];

    public function __construct(string $style, string $mode) {
        $this->style = $style;
        $this->mode = $mode;
    }

    private function decode(string $kind, $v) {
        if ($v === null) return null;
        switch ($kind) {
            case 'text': return (string)$v;
            case 'double': return (float)$v;
            case 'int': return (int)$v;
        }
        if ($v instanceof stdClass) $v = isset($v->item) ? $v->item : [];
        if (!is_array($v)) $v = [$v];
        return array_map('floatval', array_values($v));
    }

    private function encodeVector(array $v) {
        $v = array_map('floatval', array_values($v));
        return $this->style === 'rpc-encoded' ? $v : ['item' => $v];
    }

    public function __call(string $name, array $params) {
        $ops = calcOperations();
        $args = $ops[$name];
        $this->operation = $name;
        if ($this->style === 'doc-literal') {
            $wrapper = $params[0] ?? new stdClass();
            $params = [];
            foreach ($args as [$role]) $params[] = $wrapper->$role ?? null;
        }
        $values = [];
        foreach ($args as $i => [$role, $kind]) {
            $values[$role] = $this->decode($kind, $params[$i] ?? null);
        }
        $this->received = $values;

        $out = $this->outputs($args, $values);
        $this->outputs = $out;
        $ret = [];
        foreach ($out as $role => $v) $ret[$role] = is_array($v) ? $this->encodeVector($v) : $v;
        return $ret;
    }

    private function outputs(array $args, array $values): array {
        $header2 = $values['header2'] ?? '';
        if (str_starts_with($header2, 'plan:')) {
            $plan = json_decode(substr($header2, 5), true);
            if (!is_array($plan)) throw new SoapFault('Client', 'plan: invalid JSON');
            if (isset($plan['fault'])) {
                $f = $plan['fault'];
                throw new SoapFault($f['faultcode'] ?? 'Server', $f['faultstring'] ?? '',
                    $f['faultactor'] ?? null, $f['detail'] ?? null);
            }
            $out = ['Result' => (string)($plan['reply'] ?? 'ok')];
            $omit = $plan['omit'] ?? [];
            if ($omit === 'all') {
                $omit = array_column(array_filter($args, fn($a) => $a[2] === 'out'), 0);
            }
            $this->omit = is_array($omit) ? array_values(array_filter($omit, 'is_string')) : [];
            foreach ($args as [$role, $kind, $dir]) {
                if ($dir !== 'out') continue;
                $v = $plan[$role] ?? null;
                if ($kind === 'vector') {
                    $out[$role] = array_map('calcPlanDouble', $v ?? []);
                } elseif ($kind === 'int') {
                    $out[$role] = (int)($v ?? 0);
                } else {
                    $out[$role] = $v === null ? 0.0 : calcPlanDouble($v);
                }
            }
        } else {
            $out = calcDefaultOutputs($args, $values);
        }
        switch ($this->mode) {
            case 'error-reply':
                $out['Result'] = CALC_ERROR_REPLY;
                break;
            case 'fault':
            case 'http500-fault':
                throw new SoapFault(CALC_FAULT_CODE, CALC_FAULT_STRING, CALC_FAULT_ACTOR,
                    "operacion {$this->operation}: fallo simulado");
            case 'huge-count':
                foreach (['outRows1', 'outCols1'] as $role) {
                    if (!array_key_exists($role, $out)) continue;
                    $out[$role] = is_int($out[$role]) ? 2147483647 : 1.0e300;
                }
                if (array_key_exists('outGrid1', $out)) $out['outGrid1'] = [1.0, 2.0, 3.0];
                break;
        }
        return $out;
    }
}

// Rewrites an rpc/encoded response so that every accessor of the response
// element refers by href to an independent multiRef element that follows
// it in the Body; accessors of equal type and value share one multiRef.
// Works on SoapServer's own output, whose accessors are flat elements
// (arrays hold only item elements).
function calcMultiref(string $xml): string {
    if (!preg_match('/^(.*?<SOAP-ENV:Body>)(<([\w.-]+:[\w.-]+)\b[^>]*>)(.*)(<\/\3>)(<\/SOAP-ENV:Body>.*)$/s',
                    $xml, $m)) {
        return $xml;
    }
    [, $head, $open, , $inner, $close, $tail] = $m;
    preg_match_all('/<([\w.-]+)\b([^>]*?)(?:\/>|>(.*?)<\/\1>)/s', $inner, $parts, PREG_SET_ORDER);
    $accessors = '';
    $refs = '';
    $seen = [];
    foreach ($parts as $p) {
        $attrs = rtrim($p[2]);
        $content = $p[3] ?? '';
        $key = $attrs . '|' . $content;
        if (!isset($seen[$key])) {
            $id = 'id' . count($seen);
            $seen[$key] = $id;
            $refs .= "<multiRef id=\"$id\" SOAP-ENC:root=\"0\"$attrs>$content</multiRef>";
        }
        $accessors .= "<{$p[1]} href=\"#{$seen[$key]}\"/>";
    }
    return $head . $open . $accessors . $close . $refs . $tail;
}

// Local names of the child elements of the Body's first entry (the
// operation element), in the order they were sent; null when the request
// is not recognisable XML. A light tag scanner: SOAP messages carry no
// DOCTYPE, and comments, processing instructions and CDATA are skipped.
function calcSentOrder(string $xml): ?array {
    $xml = preg_replace('/<!--.*?-->|<\?.*?\?>|<!\[CDATA\[.*?\]\]>/s', '', $xml);
    if (!preg_match_all('/<(\/?)(?:[\w.-]+:)?([\w.-]+)(?:\s[^>]*?)?(\/?)>/s', $xml, $tags, PREG_SET_ORDER)) {
        return null;
    }
    $depth = 0;
    $bodyDepth = null;
    $names = [];
    foreach ($tags as [, $close, $name, $empty]) {
        if ($close === '/') {
            $depth--;
            if ($bodyDepth !== null && $depth < $bodyDepth) break;
            continue;
        }
        if ($bodyDepth === null && $name === 'Body') {
            $bodyDepth = $depth + 1;
        } elseif ($bodyDepth !== null && $depth === $bodyDepth + 1) {
            $names[] = $name;
        } elseif ($bodyDepth !== null && $depth === $bodyDepth && $names !== []) {
            break;  // a second Body entry (e.g. a multiRef) ends the list
        }
        if ($empty !== '/') $depth++;
    }
    return $bodyDepth === null ? null : $names;
}

// Removes the accessors named in $names from a reply.
function calcOmit(string $xml, array $names): string {
    foreach ($names as $name) {
        $n = preg_quote($name, '/');
        $xml = preg_replace('/<((?:[\w.-]+:)?)' . $n . '\b[^>]*?(?:\/>|>.*?<\/\1' . $n . '>)/s', '', $xml, 1);
    }
    return $xml;
}

// SoapServer spells a not-a-number double NAN; the schema's form is NaN.
function calcFixNaN(string $xml): string {
    return preg_replace('/(<(?:[\w.-]+:)?(?:item|out\w+)\b[^>]*>)NAN</', '$1NaN<', $xml);
}

// Replaces the content of the Result accessor and puts a DOCTYPE before the
// root element.
function calcWithDoctype(string $xml, string $doctype, string $result): string {
    $xml = preg_replace('/<((?:[\w.-]+:)?)Result\b([^>]*?)(?:\/>|>.*?<\/\1Result>)/s',
        '<$1Result$2>' . $result . '</$1Result>', $xml, 1);
    $pos = strpos($xml, '?>');
    $pos = $pos === false ? 0 : $pos + 2;
    return substr($xml, 0, $pos) . "\n" . $doctype . "\n" . ltrim(substr($xml, $pos));
}

function calcBombDoctype(): string {
    $d = "<!DOCTYPE SOAP-ENV:Envelope [\n <!ENTITY lol0 \"lol\">\n";
    for ($i = 1; $i <= 9; $i++) {
        $d .= " <!ENTITY lol$i \"" . str_repeat('&lol' . ($i - 1) . ';', 10) . "\">\n";
    }
    return $d . "]>";
}

// Mode tally: requests far larger than SoapServer can decode in memory
// (tens of millions of array items). The operation element's accessors are
// scanned in place: for each, the number of item elements it holds and the
// text of the first and the last, or its text when it holds none. The reply
// carries only Result = ok. Our clients write every accessor as one flat
// element, which is all this reads.
function calcTally(string $body): array {
    $tally = ['operation' => null, 'accessors' => []];
    if (!preg_match('#<(?:[\w.-]+:)?Body\b[^>]*>\s*<(?:([\w.-]+):)?([\w.-]+)\b[^>]*>#',
                    $body, $m, PREG_OFFSET_CAPTURE)) {
        return $tally;
    }
    $tally['operation'] = $m[2][0];
    $pos = $m[0][1] + strlen($m[0][0]);
    $itemText = function (int $at) use ($body): string {
        $open = strpos($body, '>', $at) + 1;
        return substr($body, $open, strpos($body, '<', $open) - $open);
    };
    while (preg_match('#\G\s*<([\w.-]+:)?([\w.-]+)\b[^>]*?(/?)>#', $body, $t, 0, $pos)) {
        $name = $t[2];
        $start = $pos + strlen($t[0]);
        if ($t[3] === '/') {
            $end = $start;
            $after = $start;
        } else {
            $close = '</' . $t[1] . $name . '>';
            $end = strpos($body, $close, $start);
            if ($end === false) break;
            $after = $end + strlen($close);
        }
        $items = $end > $start ? substr_count($body, '<item', $start, $end - $start) : 0;
        if ($items > 0) {
            $first = strpos($body, '<item', $start);
            $last = strrpos($body, '<item', $end - strlen($body));
            $tally['accessors'][$name] = ['items' => $items, 'first' => $itemText($first),
                                          'last' => $itemText($last)];
        } else {
            $tally['accessors'][$name] = ['items' => 0,
                                          'text' => substr($body, $start, min($end - $start, 200))];
        }
        $pos = $after;
    }
    return $tally;
}

function calcHandleTally(string $style, string $body, string $stateDir): void {
    $tally = calcTally($body);
    $op = $tally['operation'] ?? 'unknown';
    $result = $style === 'doc-literal' ? '<ns1:Result>ok</ns1:Result>' : '<Result>ok</Result>';
    $response = '<?xml version="1.0" encoding="UTF-8"?>'
        . '<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"'
        . ' xmlns:ns1="urn:OrovelaCalculo"><SOAP-ENV:Body>'
        . "<ns1:{$op}Response>$result</ns1:{$op}Response>"
        . '</SOAP-ENV:Body></SOAP-ENV:Envelope>';
    $record = [
        'operation' => $tally['operation'],
        'style' => $style,
        'mode' => 'tally',
        'soapAction' => $_SERVER['HTTP_SOAPACTION'] ?? null,
        'contentType' => $_SERVER['CONTENT_TYPE'] ?? null,
        'args' => null,
        'tally' => $tally['accessors'],
        'requestBytes' => strlen($body),
        'status' => 200,
        'response' => $response,
    ];
    calcWriteAtomically($stateDir . '/last-call.json', calcJson($record));
    calcPlainReply(200, 'text/xml; charset=utf-8', $response);
}

function calcHandleSoap(string $style, string $mode, string $stateDir): void {
    $body = file_get_contents('php://input');
    if ($mode === 'tally') {
        calcHandleTally($style, $body, $stateDir);
        return;
    }
    if ($mode === 'slow') {
        parse_str($_SERVER['QUERY_STRING'] ?? '', $q);
        $delay = isset($q['delay']) ? (float)$q['delay'] : 5.0;
        usleep((int)(max(0.0, min($delay, 600.0)) * 1e6));
    }
    $service = new CalcService($style, $mode);
    $wsdlFile = calcWsdlFile($style, $stateDir, calcNamespace());
    ob_start();
    register_shutdown_function(function () use ($service, $style, $mode, $body, $stateDir) {
        $response = ob_get_clean();
        if ($response === false) $response = '';
        $status = http_response_code() ?: 200;
        $response = calcOmit(calcFixNaN($response), $service->omit);
        switch ($mode) {
            case 'fault':
                $status = 200;
                break;
            case 'http500':
                $status = 500;
                header('Content-Type: text/html; charset=utf-8');
                $response = CALC_HTTP500_BODY;
                break;
            case 'not-xml':
                $status = 200;
                $response = CALC_NOT_XML_BODY;
                break;
            case 'truncated':
                $status = 200;
                $response = substr($response, 0, intdiv(strlen($response), 2));
                break;
            case 'bomb':
                $status = 200;
                $response = calcWithDoctype($response, calcBombDoctype(), '&lol9;');
                break;
            case 'xxe':
                $status = 200;
                $secret = $stateDir . '/xxe-secret.txt';
                calcWriteAtomically($secret, CALC_XXE_MARKER);
                $response = calcWithDoctype($response,
                    "<!DOCTYPE SOAP-ENV:Envelope [\n <!ENTITY xxe SYSTEM \"file://$secret\">\n]>",
                    '&xxe;');
                break;
            case 'deep':
                $status = 200;
                $response = preg_replace('/(<Result\b[^>]*>).*?(<\/Result>)/s',
                    '$1' . str_repeat('<a>', CALC_DEEP_LEVELS) . str_repeat('</a>', CALC_DEEP_LEVELS) . '$2',
                    $response, 1);
                $response = preg_replace('/(<([\w.-]+):Result\b[^>]*>).*?(<\/\2:Result>)/s',
                    '$1' . str_repeat('<a>', CALC_DEEP_LEVELS) . str_repeat('</a>', CALC_DEEP_LEVELS) . '$3',
                    $response, 1);
                break;
            case 'multiref':
                if ($style === 'rpc-encoded' && $status === 200) $response = calcMultiref($response);
                break;
        }
        $record = [
            'operation' => $service->operation,
            'style' => $style,
            'mode' => $mode,
            'soapAction' => $_SERVER['HTTP_SOAPACTION'] ?? null,
            'contentType' => $_SERVER['CONTENT_TYPE'] ?? null,
            'args' => $service->received,
            'sentOrder' => calcSentOrder($body),
            'outputs' => $service->outputs,
            'status' => $status,
            'request' => $body,
            'response' => $response,
        ];
        // Recorded before the reply goes out: a client that has its answer
        // finds the record in place.
        calcWriteAtomically($stateDir . '/last-call.json', calcJson($record));
        // SoapServer has already set a status line and a Content-Length for
        // its own reply; both are replaced to describe what is really sent.
        $reason = $status === 200 ? 'OK' : 'Internal Server Error';
        header("HTTP/1.1 $status $reason", true, $status);
        header('Content-Length: ' . strlen($response), true);
        echo $response;
    });
    $server = new SoapServer($wsdlFile, [
        'soap_version' => SOAP_1_1,
        'cache_wsdl' => WSDL_CACHE_NONE,
        'features' => SOAP_SINGLE_ELEMENT_ARRAYS,
        'encoding' => 'UTF-8',
    ]);
    $server->setObject($service);
    $server->handle($body);
}

// The namespace of the service: CALC_NS, or the one the query's `ns`
// names (carried from the description's URL to its endpoint).
function calcNamespace(): string {
    parse_str($_SERVER['QUERY_STRING'] ?? '', $q);
    return isset($q['ns']) && is_string($q['ns']) && $q['ns'] !== '' ? $q['ns'] : CALC_NS;
}

// SoapServer reads its description from a file; the address in it does not
// matter to the server side.
function calcWsdlFile(string $style, string $stateDir, string $namespace): string {
    $path = "$stateDir/service-$style-" . md5($namespace) . ".wsdl";
    $content = calcWsdl($style, 'http://127.0.0.1/soap/' . $style, $namespace);
    if (!is_file($path) || file_get_contents($path) !== $content) {
        calcWriteAtomically($path, $content);
    }
    return $path;
}

function calcRoute(): void {
    $uri = $_SERVER['REQUEST_URI'];
    $path = parse_url($uri, PHP_URL_PATH) ?? '/';
    $query = parse_url($uri, PHP_URL_QUERY);
    $method = $_SERVER['REQUEST_METHOD'];
    $stateDir = calcStateDir();
    $port = $_SERVER['SERVER_PORT'];

    if ($path === '/health') {
        calcPlainReply(200, 'text/plain', "ok\n");
        return;
    }
    if ($path === '/operations') {
        $table = [];
        foreach (calcOperations() as $name => $args) {
            $table[$name] = array_map(fn($a) => ['role' => $a[0], 'kind' => $a[1], 'direction' => $a[2]], $args);
        }
        calcPlainReply(200, 'application/json', calcJson($table));
        return;
    }
    if ($path === '/last-call') {
        $file = "$stateDir/last-call.json";
        if ($method === 'DELETE') {
            @unlink($file);
            calcPlainReply(200, 'application/json', "null\n");
        } elseif (is_file($file)) {
            calcPlainReply(200, 'application/json', file_get_contents($file));
        } else {
            calcPlainReply(404, 'application/json', "null\n");
        }
        return;
    }
    if (preg_match('#^/(wsdl|soap)/([a-z-]+)/([a-z0-9-]+)$#', $path, $m)
        && in_array($m[2], CALC_STYLES, true) && in_array($m[3], CALC_MODES, true)) {
        [, $kind, $style, $mode] = $m;
        if ($kind === 'wsdl') {
            $address = "http://127.0.0.1:$port/soap/$style/$mode" . ($query ? "?$query" : '');
            calcPlainReply(200, 'text/xml; charset=utf-8', calcWsdl($style, $address, calcNamespace()));
        } elseif ($method === 'POST') {
            calcHandleSoap($style, $mode, $stateDir);
        } else {
            calcPlainReply(405, 'text/plain', "POST a SOAP request here\n");
        }
        return;
    }
    calcPlainReply(404, 'text/plain', "not found: $path\n");
}

calcRoute();
