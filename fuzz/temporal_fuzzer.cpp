// Reading TEMPORAL: the input is the file. It is read as each client reads
// it (header1, header2, then the input layout of the operation the first
// byte picks), with the decimal separator that byte picks. Beyond not crashing or reading outside the file:
//   - every number read is finite (a text that is no number, or beyond the
//     double range, leaves the value as it was);
//   - no text has more bytes than the UTF-8 form of the whole file.
// A count beyond the lines left still sizes its vector (the missing lines
// repeat the last one read), so only the counts bound a vector's size.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/error_state.h"
#include "common/exchange_file.h"
#include "common/number_forms.h"
#include "common/remote_operation.h"
#include "fuzz_check.h"
#include "gota/gota_operation.h"
#include "iso/iso_operation.h"
#include "mlcv/mlcv_operation.h"
#include "perfiles/perfiles_operation.h"
#include "scratch_dir.h"
#include "tls/tls_operation.h"
#include "volumenes/volumenes_operation.h"

namespace {

using remcalc::OperationTable;

void readAs(const OperationTable& table, const std::filesystem::path& path,
            char separator, std::size_t bytes) {
  remcalc::RemoteOperation operation(table);
  remcalc::ErrorState errors;
  remcalc::LineReader reader(path, errors);
  remcalc::SharedReadState shared;
  const remcalc::NumberFormat numbers(separator);
  remcalc::TemporalInput input(reader, numbers, shared, errors);
  input.textLine(std::get<std::string>(operation.value("header1")));
  input.textLine(std::get<std::string>(operation.value("header2")));
  operation.readInputs(input);

  for (const remcalc::Role& role : table.roles) {
    const soap::Argument& value = operation.value(role.name);
    if (const auto* d = std::get_if<double>(&value)) {
      FUZZ_CHECK(std::isfinite(*d), "%s read as %g", role.name.c_str(), *d);
    } else if (const auto* v = std::get_if<std::vector<double>>(&value)) {
      for (double e : *v) {
        FUZZ_CHECK(std::isfinite(e), "an element of %s read as %g",
                   role.name.c_str(), e);
      }
    } else if (const auto* t = std::get_if<std::string>(&value)) {
      FUZZ_CHECK(t->size() <= 3 * bytes, "%s has %zu bytes from %zu",
                 role.name.c_str(), t->size(), bytes);
    }
  }
}

// Whether a line of the file reads as a number beyond kLargeCount.
bool hasLargeNumber(const std::uint8_t* data, std::size_t size) {
  constexpr double kLargeCount = 1 << 20;
  const remcalc::NumberFormat forms[] = {remcalc::NumberFormat('.'),
                                         remcalc::NumberFormat(',')};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = text.size();
    for (const auto& numbers : forms) {
      const auto value = numbers.textToDouble(text.substr(begin, end - begin));
      if (value && std::fabs(*value) > kLargeCount) return true;
    }
    begin = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const OperationTable* const tables[] = {
      &remcalc::volumenesOperation(), &remcalc::isoOperation(),
      &remcalc::perfilesOperation(),  &remcalc::gotaOperation(),
      &remcalc::mlcvOperation(),      &remcalc::tlsOperation()};
  // A count sizes its vector whatever the file holds, so a few large
  // counts would spend the run filling memory; such inputs are passed over.
  if (hasLargeNumber(data, size)) return 0;
  // The first byte (part of header1, which is any text) picks the
  // operation and the decimal separator.
  const unsigned pick = size > 0 ? data[0] : 0;
  const std::filesystem::path path =
      fuzzing::writeScratchFile("TEMPORAL", data, size);
  readAs(*tables[pick % 6], path, (pick / 6) % 2 == 0 ? '.' : ',', size);
  return 0;
}
