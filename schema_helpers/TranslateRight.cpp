/*
 * Maps a right code of the old edition to the grants that replace it, using a fixed table. P, Q
 * and R compute most of the new identifiers from small numbers, while low identifiers such as 9 or
 * 12 stand in the table as they are. TranslateRight reduces the code to 16 bits, searches the
 * table from the top and copies the matching list. A code without an entry gives an empty list and
 * a count of 0.
 */
#include "schema_helpers/TranslateRight.h"

#include <cstdint>

namespace qx {

namespace {

// The new grant numbering: P for object rights, Q for their second family, R per object number.
constexpr int P(int a, int b) { return 1000 + 50 * a + b; }
// P and Q give each first argument a block of 50 numbers, so the second must stay below 50; the
// table goes up to 31. Q(10, 1) is 5501. The table's highest P is 3381 and its highest Q 7303, so
// the families do not meet.
constexpr int Q(int a, int b) { return 5000 + 50 * a + b; }
// Steps of 20 from 10000: R(26) is 10520, above every P and Q in the table.
constexpr int R(int k) { return 10000 + 20 * k; }

// One old code with all its grants. Each code should have a single entry, because the search stops
// at the first match.
struct Translation {
    int oldCode;
    std::vector<int> grants;  // in the order they are granted
};

// Old codes 1000..1056 not listed here have no counterpart in the new edition.
const Translation kTranslations[] = {
    {1000, {P(1, 0), P(2, 0), P(8, 0)}},
    {1001, {P(1, 1)}},
    {1002, {P(1, 2)}},
    {1003, {P(1, 3)}},
    {1004, {P(1, 4), P(2, 4), P(3, 4)}},
    {1006, {P(1, 11)}},
    {1007, {P(1, 12)}},
    {1008, {P(1, 13)}},
    {1009, {P(1, 14), P(2, 14), P(3, 14)}},
    {1011, {P(1, 21)}},
    {1012, {P(1, 22)}},
    {1013, {P(1, 23)}},
    {1014, {P(1, 24), P(2, 24), P(3, 24)}},
    {1016, {Q(2, 1), Q(3, 1), Q(7, 1), Q(8, 1), Q(9, 1), Q(10, 1), Q(46, 1), Q(11, 1), P(2, 1), P(3, 1),
            P(4, 1), P(11, 1), P(8, 1), P(10, 1), P(7, 1), P(6, 1), P(46, 1), P(9, 1)}},
    {1017, {Q(7, 2), P(8, 2), Q(8, 2), Q(9, 2), P(10, 2), Q(10, 2), Q(46, 2), P(11, 2), Q(11, 2), P(7, 2),
            P(6, 2), P(5, 2), P(46, 2), P(23, 2), P(9, 2)}},
    {1018, {P(2, 3), Q(2, 3), P(3, 3), Q(3, 3), P(4, 3), Q(7, 3), P(8, 3), Q(8, 3), Q(9, 3), P(10, 3),
            Q(10, 3), Q(46, 3), P(11, 3), Q(11, 3), P(7, 3), P(6, 3), P(5, 3), P(46, 3), P(23, 3), P(9, 3)}},
    {1020, {P(2, 11), Q(2, 11), P(3, 11), Q(3, 11), P(4, 11), Q(7, 11), P(8, 11), Q(8, 11), Q(9, 11),
            P(10, 11), Q(10, 11), P(7, 11), P(6, 11), P(5, 11), P(9, 11)}},
    {1021, {Q(7, 12), P(8, 12), Q(8, 12), Q(9, 12), P(10, 12), Q(10, 12), P(7, 12), P(6, 12), P(5, 12),
            P(9, 12)}},
    {1022, {P(2, 13), Q(2, 13), P(3, 13), Q(3, 13), P(4, 13), Q(7, 13), P(8, 13), Q(8, 13), Q(9, 13),
            P(10, 13), Q(10, 13), P(7, 13), P(6, 13), P(5, 13), P(9, 13)}},
    {1023, {P(2, 21), Q(2, 21), P(3, 21), Q(3, 21), P(4, 21), Q(7, 21), P(8, 21), Q(8, 21), Q(9, 21),
            P(10, 21), Q(10, 21), P(7, 21), P(6, 21), P(5, 21), P(9, 21)}},
    {1024, {Q(7, 22), P(8, 22), Q(8, 22), Q(9, 22), P(10, 22), Q(10, 22), P(7, 22), P(6, 22), P(5, 22),
            P(9, 22)}},
    {1025, {P(2, 23), Q(2, 23), P(3, 23), Q(3, 23), P(4, 23), Q(7, 23), P(8, 23), Q(8, 23), Q(9, 23),
            P(10, 23), Q(10, 23), P(7, 23), P(6, 23), P(5, 23), P(9, 23)}},
    {1026, {P(1, 30), P(2, 30), P(3, 30)}},
    {1029, {9}},
    {1032, {5, 4}},
    {1033, {3}},
    {1034, {P(3, 0), P(4, 0)}},
    {1038, {P(10, 0)}},
    {1042, {P(47, 0)}},
    {1043, {10}},
    {1044, {7, R(26), R(30), R(341), R(35), R(43), R(343), R(386), R(25), R(49), R(39), R(40), R(37), R(38),
            R(34), R(33), R(41), R(36), R(31), R(42), R(28)}},
    {1045, {11}},
    {1046, {2}},
    {1047, {P(3, 2), Q(3, 2), P(4, 2)}},
    {1048, {P(3, 12), Q(3, 12), P(4, 12)}},
    {1049, {P(3, 22), Q(3, 22), P(4, 22)}},
    {1050, {P(2, 2), Q(2, 2)}},
    {1051, {P(2, 12), Q(2, 12)}},
    {1052, {P(2, 22), Q(2, 22)}},
    {1053, {12}},
    {1054, {P(1, 31), P(2, 31), P(8, 31), P(10, 31), P(9, 31), P(7, 31)}},
    {1055, {P(3, 31), P(4, 31), P(11, 31), P(6, 31), P(5, 31), P(46, 31), P(23, 31)}},
    {1056, {P(47, 31)}},
};

}  // namespace

// An input of 66536 (65536 + 1000) is read as 1000 and gives 1050, 1100 and 1400, with a return
// value of 3.
int TranslateRight(int oldCode, std::vector<int>& grants) {
    // Emptied before the search, so an unlisted code does not leave the grants of an earlier call
    // in a reused list.
    grants.clear();
    // The old edition kept right codes in a 16-bit unsigned field: only those bits name the right.
    const int code = static_cast<uint16_t>(oldCode);
    for (const Translation& t : kTranslations) {
        if (t.oldCode == code) {
            // A copy in table order; the caller may change its list without touching the table.
            grants = t.grants;
            break;
        }
    }
    return static_cast<int>(grants.size());
}

}  // namespace qx
