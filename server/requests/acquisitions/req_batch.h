// The acquisitions services that the batch jobs (orders, claims, budget carry-over and swap)
// reach through the batch framework's table of acquisitions services.
#pragma once

/// Fills the batch framework's acquisitions services with this library's functions.
void PURVEYOR_InstallBatch();
