// The client's own cost for the largest calls: building a request with 10^6
// doubles and reading a response with 10^6 doubles, in the rpc/encoded form
// the calculation servers send and in document/literal.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "soap/envelope.h"
#include "soap/wire_number.h"
#include "soap/wsdl.h"
#include "soap/test_support.h"

namespace soap {
namespace {

// Yields n doubles that rise in steps of 0.001, from 1234.5678 to about 2234.5668 for n = 1000000,
// so the number conversion works on differing values with fractions and not on one repeated
// number.
std::vector<double> values(std::size_t n) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = 1234.5678 + i * 0.001;
  return v;
}

// The description, the arguments and the plan are made once before the loop, so the measured time
// is that of buildRequest alone.
void BM_BuildRequestEncoded(benchmark::State& state) {
  ServiceDescription d = testing::fixtureDescription("rpc_encoded.wsdl");
  const Operation& op = d.operations.at("calc");
  std::vector<Argument> args{std::string("h"), values(state.range(0)), 0.0,
                             std::int32_t{0}, std::vector<double>{}};
  // The plan keeps these pointers, so args must not grow while the plan is in use.
  std::vector<Argument*> refs;
  for (auto& a : args) refs.push_back(&a);
  CallPlan plan = planCall(op, refs);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string xml = buildRequest(plan);
    bytes = xml.size();
    // Marks the text as used, so the optimizer cannot drop the work being measured.
    benchmark::DoNotOptimize(xml.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The length n goes in twice, as the declared size in arrayType and as the number of items, and
// the two must agree: n = 3 gives xsd:double[3] followed by three items.
std::string encodedResponse(std::size_t n) {
  std::string r =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
      "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:ns1=\"urn:Prueba:ops\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
      "<ns1:calcResponse><Result xsi:type=\"xsd:string\">ok</Result>"
      "<scale xsi:type=\"xsd:double\">1</scale>"
      "<outRows1 xsi:type=\"xsd:int\">1</outRows1><outGrid1 "
      "SOAP-ENC:arrayType=\"xsd:double[" + std::to_string(n) +
      "]\" xsi:type=\"ns1:Reales\">";
  for (double x : values(n)) {
    r += "<item xsi:type=\"xsd:double\">";
    appendWireDouble(r, x);
    r += "</item>";
  }
  r += "</outGrid1></ns1:calcResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  return r;
}

// The reply is built once outside the loop, but the arguments and the plan are made anew in each
// pass, so their small cost is part of the measured time.
void BM_DecodeResponseEncoded(benchmark::State& state) {
  ServiceDescription d = testing::fixtureDescription("rpc_encoded.wsdl");
  const Operation& op = d.operations.at("calc");
  const std::string reply = encodedResponse(state.range(0));
  for (auto _ : state) {
    // A fresh, empty outGrid1 in each pass keeps the size check below from being met by the array
    // of the pass before.
    std::vector<Argument> args{std::string("h"), std::vector<double>{}, 0.0,
                               std::int32_t{0}, std::vector<double>{}};
    std::vector<Argument*> refs;
    for (auto& a : args) refs.push_back(&a);
    Reply r = decodeResponse(planCall(op, refs), reply);
    benchmark::DoNotOptimize(r);
    if (std::get<std::vector<double>>(args[4]).size() !=
        static_cast<std::size_t>(state.range(0)))
      state.SkipWithError("wrong element count");
  }
  state.counters["bytes"] = static_cast<double>(reply.size());
}

// Unlike the encoded form, this reply declares no length for the array: the size of the grid
// follows from the number of v elements alone.
void BM_DecodeResponseDocLiteral(benchmark::State& state) {
  ServiceDescription d = testing::fixtureDescription("doc_literal.wsdl");
  const Operation& op = d.operations.at("calc");
  std::string reply =
      "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'>"
      "<e:Body><calcResponse xmlns='urn:Doc'><calcResult>ok</calcResult><grid>";
  for (double x : values(state.range(0))) {
    reply += "<v>";
    appendWireDouble(reply, x);
    reply += "</v>";
  }
  reply += "</grid><count>3</count></calcResponse></e:Body></e:Envelope>";
  for (auto _ : state) {
    std::vector<Argument> args{std::string("h"), std::vector<double>{},
                               std::vector<double>{}, std::int32_t{0}};
    std::vector<Argument*> refs;
    for (auto& a : args) refs.push_back(&a);
    Reply r = decodeResponse(planCall(op, refs), reply);
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] = static_cast<double>(reply.size());
}

// The one size registered here reaches the function as state.range(0).
BENCHMARK(BM_BuildRequestEncoded)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeResponseEncoded)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeResponseDocLiteral)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace soap

BENCHMARK_MAIN();
