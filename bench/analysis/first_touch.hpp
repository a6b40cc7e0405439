#pragma once

namespace qh {

// Measures and prints what the first touch of fresh memory costs, in 4 KiB pages and with a
// huge-page hint: what decides whether a large text is asked for in huge pages.
void report_first_touch();

}  // namespace qh
