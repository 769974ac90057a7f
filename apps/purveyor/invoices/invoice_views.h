// The invoice page's views by class name.
#pragma once

/// Registers "InvoiceGenInvoice", "InvoiceLineItems" and "InvoiceLineExpand" (before the frame
/// is made).
void RegisterPurveyorInvoiceViews();
