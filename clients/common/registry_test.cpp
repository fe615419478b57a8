// The registry against the tables it names: each declared client's table
// is sound and calls exactly the operations its declaration names, and no
// operation belongs to two clients.
#include "common/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace remcalc {
namespace {

TEST(Registry, DeclarationsMatchTheTables) {
  ASSERT_FALSE(registeredClients().empty());
  std::set<std::string_view> seen;
  for (const RegisteredClient& client : registeredClients()) {
    SCOPED_TRACE(std::string(client.program));
    const OperationTable& table = client.table();
    EXPECT_EQ(checkTable(table), std::vector<std::string>{});
    std::set<std::string_view> called;
    for (const Call& call : table.calls) called.insert(call.method);
    const std::set<std::string_view> declared(client.operations.begin(),
                                              client.operations.end());
    EXPECT_EQ(declared, called) << "OPERATIONS of remcalc_add_client";
    for (std::string_view operation : client.operations) {
      EXPECT_TRUE(seen.insert(operation).second)
          << std::string(operation) << " declared twice";
      EXPECT_EQ(tableOfOperation(operation), &table);
    }
  }
  EXPECT_EQ(tableOfOperation("tls "), nullptr);
  EXPECT_EQ(tableOfOperation(""), nullptr);
}

}  // namespace
}  // namespace remcalc
