// Shared set-up of the acquisitions library tests: the demo pool built by the demo command file and
// opened in the test's process with a fixed clock, and small record helpers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/services/bud.h"

using AcqFields = std::vector<std::pair<std::string, std::string>>;

class AcqPool : public testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;
};

/// Stores a new record of the application file name; its id (0 on failure).
int32_t AcqStore(const char *name, const AcqFields &fields);
/// A field of a stored record without its padding; "<none>" when absent, "<gone>" when the
/// record is not stored.
std::string AcqStored(const char *name, int32_t id, const char *ref);
/// The records that link of record id of file name lists.
std::vector<int32_t> AcqLinked(const char *name, int32_t id, const char *link);
/// The log entries of an order: "action text" of each.
std::vector<std::string> AcqLog(int32_t order);
/// A text unique in this run, beginning with prefix.
std::string AcqUnique(const char *prefix);
/// "%09d" of id.
std::string AcqId(int32_t id);
/// A budget with a code of its own and an initial allocation (kind "ILC") of credit hundredths.
int32_t AcqBudget(int64_t credit, std::string *code = nullptr);
/// An order of title (0: none) with the budget (0: none).
int32_t AcqOrder(long title, int32_t budget);
/// BTR_Sum of the budget over every slot.
void AcqSums(int32_t budget, BudgetSums sums);
