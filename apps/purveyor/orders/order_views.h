// The order page's own views by class name: the order list and the order form.
#pragma once

/// Registers "OrderList" and "OrderForm" and the frame's multiple-orders dialog (before the
/// frame is made).
void RegisterPurveyorOrderViews();
/// Registers the arrivals, claims and log pairs ("OrderArrivalList", "OrderArrivalExpand",
/// "OrderClaimList", "OrderClaimExpand", "OrderLog", "OrderLogExpand"); RegisterPurveyorOrderViews
/// calls it.
void RegisterPurveyorOrderPaneViews();
