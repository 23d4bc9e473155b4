/*
 * Exercises VDKString by walking a table of small checks over one shared set of strings, and stops
 * with an exception at the first check that fails. VDKString::RunUnitTests makes a fresh state and
 * hands it with the table to VDKRunStringChecks, which prepares, announces and tests one row at a
 * time. The rows are not independent: many have no set-up and test what an earlier row left in str
 * or tokens, so they must run in table order on the same state. Tracing is optional and has no
 * bearing on the outcome, which is told by a normal return or a thrown VDKString.
 */
#include "vdklib/core/internal/VDKStringSelfCheck.h"

#include "vdklib/core/VDKEnvironment.h"

namespace {

using State = VDKStringSelfCheckState;

// Goes into both the trace and the failure text, so an edit here changes both, and the header
// spells out both. Together with a row's number it forms a fixed label: neither follows where the
// row stands in this unit.
constexpr const char* kSourcePath = "vdklib/VDKString";
// Passed to each trace as a literal rather than taken from __func__, which inside Announce would
// give "Announce" instead of the entry point that callers know.
constexpr const char* kFunctionName = "RunUnitTests";
// The format is wide, and %ls takes a const wchar_t*, which is why the rows hold their expressions
// as wide raw literals. The first row comes out as "VDKString TEST: str1.GetLength( ) == 5". A
// narrow expression passed here would not match %ls.
constexpr const wchar_t* kTraceFormat = L"VDKString TEST: %ls";

// White space around the text in the trimming checks: line feed, space, line
// feed, line feed, space, tab, space, tab, tab, space, carriage return, line
// feed, space, space.
constexpr const wchar_t* kWhiteSpace = L"\n \n\n \t \t\t \r\n  ";

// Sends one trace for a row and leaves the row and the state untouched, so a run takes the same
// course with or without a trace. The line number matters beside the text because texts repeat:
// "str == str1" stands in rows 370, 417, 425 and 439, each testing a different step.
void Announce(const VDKStringCheck& check) {
  // The debug holder may be empty, for instance when the environment has not been set up. The row
  // is then simply not announced and its check still runs, so the checks do not depend on tracing
  // being available.
  if (!g_oDebug) return;
  // The expression travels as an argument and not as the format, so a percent sign in a row's text
  // would be printed as it stands instead of being read as a conversion. The four numbers between
  // the function name and the format are the same for each row.
  g_oDebug->Trace(kSourcePath, check.line, kFunctionName, 1, 2, 0, 0, kTraceFormat, check.expression);
}

// clang-format off
const VDKStringCheck kChecks[] = {
  {351, LR"x(str1.GetLength( ) == 5)x", nullptr, [](State& s) { return s.str1.GetLength( ) == 5; }},
  {352, LR"x(str1.GetAt( 0 ) == '1')x", nullptr, [](State& s) { return s.str1.GetAt( 0 ) == '1'; }},
  {353, LR"x(str1.GetAt( 1 ) == '2')x", nullptr, [](State& s) { return s.str1.GetAt( 1 ) == '2'; }},
  {354, LR"x(str1.GetAt( 2 ) == '3')x", nullptr, [](State& s) { return s.str1.GetAt( 2 ) == '3'; }},
  {355, LR"x(str1.GetAt( 3 ) == '4')x", nullptr, [](State& s) { return s.str1.GetAt( 3 ) == '4'; }},
  {356, LR"x(str1.GetAt( 4 ) == '5')x", nullptr, [](State& s) { return s.str1.GetAt( 4 ) == '5'; }},
  {358, LR"x(str1[0] == '1')x", nullptr, [](State& s) { return s.str1[0] == '1'; }},
  {359, LR"x(str1[1] == '2')x", nullptr, [](State& s) { return s.str1[1] == '2'; }},
  {360, LR"x(str1[2] == '3')x", nullptr, [](State& s) { return s.str1[2] == '3'; }},
  {361, LR"x(str1[3] == '4')x", nullptr, [](State& s) { return s.str1[3] == '4'; }},
  {362, LR"x(str1[4] == '5')x", nullptr, [](State& s) { return s.str1[4] == '5'; }},
  {364, LR"x(!str1.IsEmpty( ))x", nullptr, [](State& s) { return !s.str1.IsEmpty( ); }},
  {365, LR"x(VDKString( ).IsEmpty( ))x", nullptr, [](State&) { return VDKString( ).IsEmpty( ); }},

  {370, LR"x(str == str1)x", [](State& s) { s.str = s.str1; },
        [](State& s) { return s.str == s.str1; }},
  {373, LR"x(str == str2)x", [](State& s) { s.str = s.str2; },
        [](State& s) { return s.str == s.str2; }},
  {378, LR"x(str == "MPG=45, Speed=4.5")x",
        [](State& s) { s.str = VDKString( ) + "MPG=" + 45 + ',' + " Speed=" + 4.5; },
        [](State& s) { return s.str == "MPG=45, Speed=4.5"; }},

  {383, LR"x(str.Contains( '1' ))x", [](State& s) { s.str = "12345"; },
        [](State& s) { return s.str.Contains( '1' ); }},
  {384, LR"x(str.Contains( '2' ))x", nullptr, [](State& s) { return s.str.Contains( '2' ); }},
  {385, LR"x(str.Contains( '5' ))x", nullptr, [](State& s) { return s.str.Contains( '5' ); }},
  {386, LR"x(str.Contains( "12" ))x", nullptr, [](State& s) { return s.str.Contains( "12" ); }},
  {387, LR"x(str.Contains( "234" ))x", nullptr, [](State& s) { return s.str.Contains( "234" ); }},
  {388, LR"x(str.Contains( "45" ))x", nullptr, [](State& s) { return s.str.Contains( "45" ); }},
  {389, LR"x(!str.Contains( 'x' ))x", nullptr, [](State& s) { return !s.str.Contains( 'x' ); }},
  {390, LR"x(!str.Contains( "xyz" ))x", nullptr, [](State& s) { return !s.str.Contains( "xyz" ); }},

  {395, LR"x(str == str2)x", [](State& s) { s.str = "abcdefg"; },
        [](State& s) { return s.str == s.str2; }},
  {396, LR"x(str.StartsWith( "a" ))x", nullptr, [](State& s) { return s.str.StartsWith( "a" ); }},
  {397, LR"x(str.StartsWith( "abc" ))x", nullptr, [](State& s) { return s.str.StartsWith( "abc" ); }},
  {398, LR"x(str.StartsWith( str ))x", nullptr, [](State& s) { return s.str.StartsWith( s.str ); }},
  {399, LR"x(!str.StartsWith( "x" ))x", nullptr, [](State& s) { return !s.str.StartsWith( "x" ); }},
  {400, LR"x(!str.StartsWith( "yz" ))x", nullptr, [](State& s) { return !s.str.StartsWith( "yz" ); }},

  {405, LR"x(str.EndsWith( "g" ))x", [](State& s) { s.str = "abcdgefg"; },
        [](State& s) { return s.str.EndsWith( "g" ); }},
  {406, LR"x(str.EndsWith( "efg" ))x", nullptr, [](State& s) { return s.str.EndsWith( "efg" ); }},
  {407, LR"x(str.EndsWith( str ))x", nullptr, [](State& s) { return s.str.EndsWith( s.str ); }},
  {408, LR"x(!str.EndsWith( "x" ))x", nullptr, [](State& s) { return !s.str.EndsWith( "x" ); }},
  {409, LR"x(!str.EndsWith( "yz" ))x", nullptr, [](State& s) { return !s.str.EndsWith( "yz" ); }},

  {415, LR"x(str == "54321")x", [](State& s) { s.str = s.str1; s.str.Reverse(); },
        [](State& s) { return s.str == "54321"; }},
  {417, LR"x(str == str1)x", [](State& s) { s.str.Reverse(); },
        [](State& s) { return s.str == s.str1; }},
  {419, LR"x(str.Reverse( ).Reverse( ) == str2)x", [](State& s) { s.str = s.str2; },
        [](State& s) { return s.str.Reverse( ).Reverse( ) == s.str2; }},
  {424, LR"x(str.Clone( ).Reverse( ) != str)x", [](State& s) { s.str = s.str1; },
        [](State& s) { return s.str.Clone( ).Reverse( ) != s.str; }},
  {425, LR"x(str == str1)x", nullptr, [](State& s) { return s.str == s.str1; }},

  {430, LR"x(str != str1)x", [](State& s) { s.str = VDKString(kWhiteSpace) + s.str1.GetCharArray(); },
        [](State& s) { return s.str != s.str1; }},
  {431, LR"x(str.TrimFront( ) == str1)x", nullptr, [](State& s) { return s.str.TrimFront( ) == s.str1; }},
  {434, LR"x(str != str1)x", [](State& s) { s.str = s.str1 + kWhiteSpace; },
        [](State& s) { return s.str != s.str1; }},
  {435, LR"x(str.TrimBack( ) == str1)x", nullptr, [](State& s) { return s.str.TrimBack( ) == s.str1; }},
  {439, LR"x(str == str1)x",
        [](State& s) { s.str = s.str1; s.str.TrimFront(); s.str.TrimFront(); s.str.TrimBack(); s.str.TrimBack(); },
        [](State& s) { return s.str == s.str1; }},
  {442, LR"x(str.Trim( ) == str1)x", [](State& s) { s.str = VDKString(kWhiteSpace) + s.str1.GetCharArray(); },
        [](State& s) { return s.str.Trim( ) == s.str1; }},
  {445, LR"x(str.Trim( ) == str1)x", [](State& s) { s.str = s.str1 + kWhiteSpace; },
        [](State& s) { return s.str.Trim( ) == s.str1; }},
  {448, LR"x(str.Trim( ) == str1)x",
        [](State& s) { s.str = VDKString(kWhiteSpace) + s.str1.GetCharArray() + kWhiteSpace; },
        [](State& s) { return s.str.Trim( ) == s.str1; }},

  {452, LR"x(VDKString( "abcde" ).GetLeft( 0 ) == "")x", nullptr,
        [](State&) { return VDKString( "abcde" ).GetLeft( 0 ) == ""; }},
  {453, LR"x(VDKString( "abcde" ).GetLeft( 1 ) == "a")x", nullptr,
        [](State&) { return VDKString( "abcde" ).GetLeft( 1 ) == "a"; }},
  {454, LR"x(VDKString( "abcde" ).GetLeft( 2 ) == "ab")x", nullptr,
        [](State&) { return VDKString( "abcde" ).GetLeft( 2 ) == "ab"; }},
  {455, LR"x(VDKString( "abcde" ).GetLeft( 5 ) == "abcde")x", nullptr,
        [](State&) { return VDKString( "abcde" ).GetLeft( 5 ) == "abcde"; }},
  {456, LR"x(VDKString( "abcde" ).GetRight( 0 ) == "")x", nullptr,
        [](State&) { return VDKString( "abcde" ).GetRight( 0 ) == ""; }},
  {457, LR"x(VDKString( "abcde" ).GetRight( 1 ) == "e")x", nullptr,
        [](State&) { return VDKString( "abcde" ).GetRight( 1 ) == "e"; }},
  {458, LR"x(VDKString( "abcde" ).GetRight( 2 ) == "de")x", nullptr,
        [](State&) { return VDKString( "abcde" ).GetRight( 2 ) == "de"; }},
  {459, LR"x(VDKString( "abcde" ).GetRight( 5 ) == "abcde")x", nullptr,
        [](State&) { return VDKString( "abcde" ).GetRight( 5 ) == "abcde"; }},

  {463, LR"x(VDKString( "12345" ).GetLeftFrom( '1' ) == "")x", nullptr,
        [](State&) { return VDKString( "12345" ).GetLeftFrom( '1' ) == ""; }},
  {464, LR"x(VDKString( "12345" ).GetLeftFrom( '3' ) == "12")x", nullptr,
        [](State&) { return VDKString( "12345" ).GetLeftFrom( '3' ) == "12"; }},
  {465, LR"x(VDKString( "12345" ).GetLeftFrom( "45" ) == "123")x", nullptr,
        [](State&) { return VDKString( "12345" ).GetLeftFrom( "45" ) == "123"; }},
  {466, LR"x(VDKString( "12345" ).GetLeftFrom( "2345" ) == "1")x", nullptr,
        [](State&) { return VDKString( "12345" ).GetLeftFrom( "2345" ) == "1"; }},
  {467, LR"x(VDKString( "12345" ).GetLeftFrom( "12345" ) == "")x", nullptr,
        [](State&) { return VDKString( "12345" ).GetLeftFrom( "12345" ) == ""; }},
  {468, LR"x(VDKString( "1234512345" ).GetLeftFrom( "45" ) == "123")x", nullptr,
        [](State&) { return VDKString( "1234512345" ).GetLeftFrom( "45" ) == "123"; }},

  {470, LR"x(VDKString( "12345" ).GetRightFrom( '1' ) == "2345")x", nullptr,
        [](State&) { return VDKString( "12345" ).GetRightFrom( '1' ) == "2345"; }},
  {471, LR"x(VDKString( "12345" ).GetRightFrom( '3' ) == "45")x", nullptr,
        [](State&) { return VDKString( "12345" ).GetRightFrom( '3' ) == "45"; }},
  {472, LR"x(VDKString( "12345" ).GetRightFrom( "12" ) == "345")x", nullptr,
        [](State&) { return VDKString( "12345" ).GetRightFrom( "12" ) == "345"; }},
  {473, LR"x(VDKString( "12345" ).GetRightFrom( "234" ) == "5")x", nullptr,
        [](State&) { return VDKString( "12345" ).GetRightFrom( "234" ) == "5"; }},
  {474, LR"x(VDKString( "12345" ).GetRightFrom( "12345" ) == "")x", nullptr,
        [](State&) { return VDKString( "12345" ).GetRightFrom( "12345" ) == ""; }},
  {475, LR"x(VDKString( "1234512345" ).GetRightFrom( "34" ) == "512345")x", nullptr,
        [](State&) { return VDKString( "1234512345" ).GetRightFrom( "34" ) == "512345"; }},

  {479, LR"x(VDKString( "" ).GetUpperCase( ) == "")x", nullptr,
        [](State&) { return VDKString( "" ).GetUpperCase( ) == ""; }},
  {480, LR"x(VDKString( "a" ).GetUpperCase( ) == "A")x", nullptr,
        [](State&) { return VDKString( "a" ).GetUpperCase( ) == "A"; }},
  {481, LR"x(VDKString( "A" ).GetUpperCase( ) == "A")x", nullptr,
        [](State&) { return VDKString( "A" ).GetUpperCase( ) == "A"; }},
  {482, LR"x(VDKString( "1" ).GetUpperCase( ) == "1")x", nullptr,
        [](State&) { return VDKString( "1" ).GetUpperCase( ) == "1"; }},
  {483, LR"x(VDKString( "abc123DEF" ).GetUpperCase( ) == "ABC123DEF")x", nullptr,
        [](State&) { return VDKString( "abc123DEF" ).GetUpperCase( ) == "ABC123DEF"; }},
  {485, LR"x(VDKString( "" ).GetLowerCase( ) == "")x", nullptr,
        [](State&) { return VDKString( "" ).GetLowerCase( ) == ""; }},
  {486, LR"x(VDKString( "a" ).GetLowerCase( ) == "a")x", nullptr,
        [](State&) { return VDKString( "a" ).GetLowerCase( ) == "a"; }},
  {487, LR"x(VDKString( "A" ).GetLowerCase( ) == "a")x", nullptr,
        [](State&) { return VDKString( "A" ).GetLowerCase( ) == "a"; }},
  {488, LR"x(VDKString( "1" ).GetLowerCase( ) == "1")x", nullptr,
        [](State&) { return VDKString( "1" ).GetLowerCase( ) == "1"; }},
  {489, LR"x(VDKString( "abc123DEF" ).GetLowerCase( ) == "abc123def")x", nullptr,
        [](State&) { return VDKString( "abc123DEF" ).GetLowerCase( ) == "abc123def"; }},

  {492, LR"x(str.GetUpperCase() == "ABCD" && str == "abCD")x", [](State& s) { s.str = "abCD"; },
        [](State& s) { return s.str.GetUpperCase() == "ABCD" && s.str == "abCD"; }},
  {493, LR"x(str.GetLowerCase() == "abcd" && str == "abCD")x", nullptr,
        [](State& s) { return s.str.GetLowerCase() == "abcd" && s.str == "abCD"; }},
  {495, LR"x(str == "ABCD")x", [](State& s) { s.str.MakeUpperCase(); },
        [](State& s) { return s.str == "ABCD"; }},
  {497, LR"x(str == "abcd")x", [](State& s) { s.str.MakeLowerCase(); },
        [](State& s) { return s.str == "abcd"; }},

  {501, LR"x(VDKString( "123123" ).Replace( "1", "" ) == "2323")x", nullptr,
        [](State&) { return VDKString( "123123" ).Replace( "1", "" ) == "2323"; }},
  {502, LR"x(VDKString( "123123" ).Replace( "1", "xyz" ) == "xyz23xyz23")x", nullptr,
        [](State&) { return VDKString( "123123" ).Replace( "1", "xyz" ) == "xyz23xyz23"; }},
  {503, LR"x(VDKString( "123123" ).Replace( "23", "" ) == "11")x", nullptr,
        [](State&) { return VDKString( "123123" ).Replace( "23", "" ) == "11"; }},
  {504, LR"x(VDKString( "123123" ).Replace( "23", "x" ) == "1x1x")x", nullptr,
        [](State&) { return VDKString( "123123" ).Replace( "23", "x" ) == "1x1x"; }},
  {505, LR"x(VDKString( "123123" ).Replace( "123123", "xy" ) == "xy")x", nullptr,
        [](State&) { return VDKString( "123123" ).Replace( "123123", "xy" ) == "xy"; }},
  {506, LR"x(VDKString( "123123" ).Replace( "123123x", "xy" ) == "123123")x", nullptr,
        [](State&) { return VDKString( "123123" ).Replace( "123123x", "xy" ) == "123123"; }},
  {507, LR"x(VDKString( "123123" ).Replace( "x", "yyy" ) == "123123")x", nullptr,
        [](State&) { return VDKString( "123123" ).Replace( "x", "yyy" ) == "123123"; }},
  {508, LR"x(VDKString( "123123" ).Replace( "123", "123" ) == "123123")x", nullptr,
        [](State&) { return VDKString( "123123" ).Replace( "123", "123" ) == "123123"; }},

  {512, LR"x(VDKString( "123123" ).Remove( '1' ) == "2323")x", nullptr,
        [](State&) { return VDKString( "123123" ).Remove( '1' ) == "2323"; }},
  {513, LR"x(VDKString( "123123" ).Remove( '1' ).Remove( '3' ) == "22")x", nullptr,
        [](State&) { return VDKString( "123123" ).Remove( '1' ).Remove( '3' ) == "22"; }},
  // The expression text keeps the backslash sequences as written; the string
  // under test holds the control characters themselves.
  {517, LR"x(VDKString( " \t\t\r 1\n2  \r3\t  " ).RemoveWhiteSpace( ) == "123")x", nullptr,
        [](State&) { return VDKString( " \t\t\r 1\n2  \r3\t  " ).RemoveWhiteSpace( ) == "123"; }},

  {524, LR"x(tokens.GetSize( ) == 3)x",
        [](State& s) { s.str = "123XabcX456"; s.str.GetTokens('X', s.tokens, 1); },
        [](State& s) { return s.tokens.GetSize( ) == 3; }},
  {525, LR"x(tokens[0] == "123")x", nullptr, [](State& s) { return s.tokens[0] == "123"; }},
  {526, LR"x(tokens[1] == "abc")x", nullptr, [](State& s) { return s.tokens[1] == "abc"; }},
  {527, LR"x(tokens[2] == "456")x", nullptr, [](State& s) { return s.tokens[2] == "456"; }},
  {529, LR"x(tokens.GetSize( ) == 1)x", [](State& s) { s.str.GetTokens('Z', s.tokens, 1); },
        [](State& s) { return s.tokens.GetSize( ) == 1; }},
  {530, LR"x(tokens[0] == str)x", nullptr, [](State& s) { return s.tokens[0] == s.str; }},
  {532, LR"x(tokens.GetSize( ) == 1)x", [](State& s) { s.str.GetTokens('6', s.tokens, 1); },
        [](State& s) { return s.tokens.GetSize( ) == 1; }},
  {533, LR"x(tokens[0] == str.GetLeftFrom( "6" ))x", nullptr,
        [](State& s) { return s.tokens[0] == s.str.GetLeftFrom( "6" ); }},
  {535, LR"x(tokens.GetSize( ) == 1)x", [](State& s) { s.str.GetTokens('1', s.tokens, 1); },
        [](State& s) { return s.tokens.GetSize( ) == 1; }},
  {536, LR"x(tokens[0] == str.GetRightFrom( "1" ))x", nullptr,
        [](State& s) { return s.tokens[0] == s.str.GetRightFrom( "1" ); }},
};
// clang-format on

}  // namespace

// The span takes its length from the array, so a row added to kChecks is run without a count to
// update here. It refers to the array itself, which has static storage, so the span stays valid
// after the call and nothing is copied. Whoever takes a part of it must begin at a row whose
// set-up gives the state it needs: rows 384 to 390, for example, read the "12345" that row 383
// puts into str.
std::span<const VDKStringCheck> VDKStringSelfCheckTable() { return kChecks; }

// Works on the caller's state in place and does not reset it, neither at the start nor between
// rows. After a throw the state stays as the failing row left it, which lets a caller inspect it.
// An empty span returns at once, with no trace and no exception. Each row must have a holds
// function, since only setUp is tested for null.
void VDKRunStringChecks(std::span<const VDKStringCheck> checks, VDKStringSelfCheckState& state) {
  // Order carries meaning here. Row 415 turns str into "54321", and row 417 reverses that same
  // string and expects "12345" again; run alone or first, 417 would reverse something else.
  // Stopping at the first failure also guards later rows: 525 to 527 index tokens 0 to 2, and are
  // reached only once row 524 has found exactly three tokens.
  for (const VDKStringCheck& check : checks) {
    // A null set-up means the row goes on with the state as it is. The set-up runs ahead of the
    // trace, so if it throws, the last row traced is the one before it.
    if (check.setUp != nullptr) check.setUp(state);
    // Traced before the test and not after it, so that when holds throws or crashes, or the row
    // fails, the last trace already names that row and its expression.
    Announce(check);
    // Evaluated once per row, since a check may itself change the state: row 419 reverses str
    // twice in place while testing it. The message starts from a VDKString so that each + appends
    // to a string; two bare literals could not be added. A failure in row 378 gives "Failed
    // assertion", a line break and "vdklib/VDKString 378". The expression is not in it, so without
    // a trace the number is what leads back to the row. The exception is a VDKString thrown by
    // value, so a handler must catch that type.
    if (!check.holds(state)) throw VDKString("Failed assertion") + "\n" + kSourcePath + " " + check.line;
  }
}

// Returns normally only when each row has held. An exception from the runner is not caught here
// and reaches the caller.
void VDKString::RunUnitTests() {
  // Made anew on each call, so a second run does not see what the first left in str or tokens. The
  // starting values of str1 and str2 are part of the checks: row 351 expects length 5 from
  // "12345", and row 395 compares str2 with "abcdefg". No row assigns to either, and changing an
  // initial value means changing the rows that rely on it.
  VDKStringSelfCheckState state;
  VDKRunStringChecks(VDKStringSelfCheckTable(), state);
}
