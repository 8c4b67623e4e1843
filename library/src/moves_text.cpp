#include "trevalo/moves_text.hpp"

#include <algorithm>
#include <span>

#include "trevalo/teaching.hpp"

namespace trevalo::teaching {

std::string core_count(std::size_t count) {
  const char* noun = count == 1 ? "jádro" : count >= 2 && count <= 4 ? "jádra" : "jader";
  return std::to_string(count) + " " + noun;
}

namespace {

// The same distance for every shown core: core c took the value of core
// (c - distance) mod cores; nullopt-like `cores` when they differ.
std::size_t common_distance(std::span<const std::size_t> sources, std::size_t cores) {
  const std::size_t distance = (cores - sources[0]) % cores;
  for (std::size_t core = 0; core < sources.size(); ++core) {
    if ((sources[core] + distance) % cores != core) return cores;
  }
  return distance;
}

std::string shifted(std::span<const std::size_t> sources, std::size_t cores) {
  const std::size_t distance = common_distance(sources, cores);
  if (distance == 0) return "hodnoty zůstaly na svých jádrech";
  if (distance < cores) {
    // The shorter way round names the direction: 7 of 8 to the right is 1 to the left.
    const bool right = distance * 2 <= cores;
    const std::size_t way = right ? distance : cores - distance;
    std::string text =
        "hodnoty se posunuly o " + core_count(way) + (right ? " doprava" : " doleva");
    // Where the values wrapped round: the first core on a move right, the
    // last (when shown) on a move left.
    if (right) {
      text += "; jádro 0 dostalo hodnotu jádra " + std::to_string(sources[0]);
    } else if (sources.size() == cores) {
      text += "; jádro " + std::to_string(cores - 1) + " dostalo hodnotu jádra " +
              std::to_string(sources[cores - 1]);
    }
    return text;
  }
  // After a sort the neighbours are those of the core order.
  std::string text = "každé jádro dostalo hodnotu svého souseda v pořadí jader: ";
  const std::size_t listed = std::min(sources.size(), kShownValues);
  for (std::size_t core = 0; core < listed; ++core) {
    if (core > 0) text += ", ";
    text += "jádro " + std::to_string(core) + " od jádra " + std::to_string(sources[core]);
  }
  if (cores > listed) text += ", …";
  return text;
}

}  // namespace

std::string moves(const InstructionValues& values, std::size_t cores) {
  std::string text;
  if (!values.sources.empty()) {
    text = shifted(values.sources, cores);
  } else if (!values.order.empty()) {
    text = "hodnoty zůstaly na svých jádrech, pořadí jader je teď " +
           first_values(values.order, cores);
  } else {
    return "instrukce hodnoty mezi jádry nepřesouvá";
  }
  const std::size_t kept = std::max(values.sources.size(), values.order.size());
  if (kept < cores) {
    text += " (popis prvních " + std::to_string(kept) + " z " + std::to_string(cores) + " jader)";
  }
  return text;
}

}  // namespace trevalo::teaching
