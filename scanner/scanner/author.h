// The author's name, which the panel and the farewell spell out letter by
// letter through "%c" conversions.
#pragma once

namespace scanner {

// "Timon Hallstrup" without its blank: 5 and 9 letters.
inline constexpr char kAuthor[14] = {'T', 'i', 'm', 'o', 'n', 'H', 'a',
                                     'l', 'l', 's', 't', 'r', 'u', 'p'};

}  // namespace scanner
