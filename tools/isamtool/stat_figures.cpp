#include "tools/isamtool/stat_figures.h"

namespace isamtool {

void GatherStatFigures(FileblockPass& pass, Report& report) {
  pass.dia = ReadDiaState(pass.files.Names().dia, pass.files.Data().keyCount);
  ReportDia(pass, report);
  pass.data = CheckDataHeader(pass.files, report);
  CheckIndexFile(pass.files, report);
  pass.kind = RecognisedKind(pass.files);
  if (!HeadersComplete(pass.files)) return;
  for (int k = 1; k <= pass.files.Data().keyCount; ++k)
    pass.keys.push_back(DescendKey(pass.files, k, report));
}

}  // namespace isamtool
