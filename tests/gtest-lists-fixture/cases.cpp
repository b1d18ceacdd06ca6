// Folder names as a parameter, printed as they are: the first and the last
// end in a backslash, before a case and before a suite of the list.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

struct Name {
  std::string text;
};
void PrintTo(const Name& n, std::ostream* os) { *os << n.text; }

class Folder : public testing::TestWithParam<Name> {};
TEST_P(Folder, HasAName) { EXPECT_FALSE(GetParam().text.empty()); }
INSTANTIATE_TEST_SUITE_P(Trailing, Folder, testing::Values(Name{"DRIVERS\\6X86\\"}, Name{"A["}, Name{"B;C"}, Name{"C:\\"}));

class Next : public testing::TestWithParam<int> {};
TEST_P(Next, Suite) { EXPECT_GT(GetParam(), 0); }
INSTANTIATE_TEST_SUITE_P(Plain, Next, testing::Values(1));
