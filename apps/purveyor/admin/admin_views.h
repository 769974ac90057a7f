// The administration page's views made by class name for Purveyor's layouts.
#pragma once

/// Registers "NewMessages" and "EDIErrorList" with the frame's view factory.
void RegisterPurveyorAdminViews();
/// Registers the reference data's views: "Currency", "CurrencyExpand", "Vendors" and
/// "VendorsExpand".
void RegisterPurveyorReferenceViews();
/// Registers the budgets' views: "AdminBudgets", "AdminBudgetsExpand" and "BudgetTransfer".
void RegisterPurveyorBudgetViews();
