// The registry of request singletons: one object and one entry per class however often it is
// asked for, deletion at exit in the order of first use, classes never used never created,
// and room for more classes than the largest program has.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "client/requests/request_base.h"

namespace {

std::vector<int> created, deleted;

template <int N>
class Numbered : public RequestBase, public RequestSingleton<Numbered<N>> {
public:
    Numbered() { created.push_back(N); }
    ~Numbered() override { deleted.push_back(N); }
};

template <int... N>
void useAll(std::integer_sequence<int, N...>) {
    (Numbered<N>::Instance(), ...);
}

TEST(RequestRegistry, OneObjectPerClassDeletedInOrderOfFirstUse) {
    created.clear();
    deleted.clear();
    Numbered<3> *a = Numbered<3>::Instance();
    EXPECT_EQ(Numbered<3>::Instance(), a);
    Numbered<1>::Instance();
    Numbered<3>::Instance();
    Numbered<2>::Instance();
    EXPECT_EQ(RequestRegistry::Count(), 3);
    EXPECT_EQ(created, (std::vector<int>{3, 1, 2}));
    EXPECT_FALSE(Numbered<4>::Exists()); // never asked for, never created
    RequestRegistry::DeleteAll();
    EXPECT_EQ(deleted, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(RequestRegistry::Count(), 0);
    EXPECT_FALSE(Numbered<3>::Exists());
    EXPECT_FALSE(Numbered<4>::Exists());
}

TEST(RequestRegistry, HoldsOneHundredAndFiftyClasses) {
    created.clear();
    deleted.clear();
    useAll(std::make_integer_sequence<int, 150>{});
    EXPECT_EQ(RequestRegistry::Count(), 150);
    RequestRegistry::DeleteAll();
    ASSERT_EQ(deleted.size(), 150u);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(deleted[static_cast<size_t>(i)], i);
}

TEST(RequestWithParams, BasePageFetchClearsTheLinesAsked) {
    RequestWithParams list;
    char text[] = "x";
    for (char *&line : list.lines)
        line = text;
    RequestResult out;
    out.error_code = 7;
    list.ClearParams(out, 1, 0);
    EXPECT_EQ(list.line_count, 0);
    EXPECT_EQ(list.lines[0], text); // count 0 changes no pointer
    EXPECT_EQ(out.error_code, 0);
    RequestWithParams &source = list;
    source.FetchRows(out, 1, 3); // the named fetch of the base only clears
    EXPECT_EQ(list.line_count, 3);
    EXPECT_EQ(list.lines[2], nullptr);
    EXPECT_EQ(list.lines[3], text);
}

} // namespace
