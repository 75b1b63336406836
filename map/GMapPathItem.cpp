/*
 * Derives a route's end ids and its text from the id list, throwing where an empty list has no
 * ends.
 */
#include "map/GMapPathItem.h"

#include <stdexcept>

namespace redoubt {

int GMapPathItem::GetSt() const {
  if (path_.empty()) throw std::out_of_range("GMapPathItem.GetSt: the route is empty");
  return path_.front();
}

int GMapPathItem::GetEd() const {
  if (path_.empty()) throw std::out_of_range("GMapPathItem.GetEd: the route is empty");
  return path_.back();
}

// Different routes can share a text: 1, 23 and 12, 3 both give "123".
std::string GMapPathItem::ToString() const {
  std::string out;
  for (int id : path_) out += std::to_string(id);
  return out;
}

}  // namespace redoubt
