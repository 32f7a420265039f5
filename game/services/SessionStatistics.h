#pragma once

// The all-time counts that the analytics statistics take from the cloud copy when the app session's
// statistics start (after the first successful cloud load of the app run); 0 until then. The analytics
// manager fills them; the second-chance offer reads them.
struct SessionStatistics {
    static inline int NumSessionsAllTime = 0;  // earlier app sessions, before this one is counted
    static inline int NumRunsAllTime = 0;      // runs played before this session

    static void reset() { NumSessionsAllTime = NumRunsAllTime = 0; }
};
