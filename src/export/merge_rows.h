// Rows of a table that have the same text in a key column, made one row
// with their numbers added up: for the places of words, which the tables
// hold in each page's bytes, so that one place written in UTF-8 on some
// pages and in latin-1 on others is two rows of the table but one place
// of the export.  A page is of one character set, so no patent is counted
// in both rows and the sums are exact.
#pragma once

#include <vector>

#include "export/finished_table.h"

namespace patdb::exporter {

// The rows in the order of their key's first row; of each group the texts
// of the first row and, in every number column, the sum of the values
// (NULL only where all are NULL).  Reals keep the decimals of their
// stored texts.
std::vector<std::vector<Cell>> MergeRowsOfSameKey(std::vector<std::vector<Cell>> rows, size_t key,
                                                  const std::vector<Column>& columns);

}  // namespace patdb::exporter
