// Script: the command scripts' line format.
//
// How it works: a script line holds a command, a count and an awaited text,
// each closed by ";" ("ATI0;1;OK;"). Only the first 80 characters count, and
// only fields that a ";" closes: a field still open at the end of the line is
// dropped, and fields after the third are ignored. The count is read and not
// used. The awaited text "NO" means that nothing is awaited.
//
// Interface:
//   GetCommand(line, command, awaited)   fill the outputs from fields 1 and 3;
//                                        an output whose field is absent
//                                        keeps what it held
#pragma once

#include <string>
#include <string_view>

namespace isdnta {

void GetCommand(std::string_view line, std::string& command, std::string& awaited);

}  // namespace isdnta
