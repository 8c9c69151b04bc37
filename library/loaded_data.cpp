#include "library/loaded_data.h"

#include "library/data_file.h"
#include "library/data_image.h"

namespace gazet {

LoadStatus loadGazetDataFromBytes(OwnedBytes file, LoadedData* out) {
  OwnedBytes image;
  LoadStatus status = unpackDataImage(std::move(file), &image);
  if (status != LoadStatus::kLoaded) return status;
  GazetView view;
  if (!openGazetView(image.span(), &view)) return LoadStatus::kDamaged;
  // The header is read before the table may overwrite its bytes.
  const GazetHeader header = view.header;
  switch (buildLookupTable(view, &out->table, &image)) {
    case TableStatus::kBuilt: break;
    case TableStatus::kDamaged: return LoadStatus::kDamaged;
    case TableStatus::kNoMemory: return LoadStatus::kNoMemory;
  }
  out->recordCount = header.recordCount;
  // Unpacking keeps the header as stored, packed flag included.
  out->packed = header.isPacked();
  formatDateText(header.buildTime, out->dateText);
  return LoadStatus::kLoaded;
}

LoadStatus loadGazetData(const char* path, LoadedData* out) {
  OwnedBytes file;
  LoadStatus status = readDataFile(path, &file);
  if (status != LoadStatus::kLoaded) return status;
  return loadGazetDataFromBytes(std::move(file), out);
}

}  // namespace gazet
