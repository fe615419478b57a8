// make_dialog_icons OUTPUT.mat
//
// Writes the dialog's question icon as "questIconData" (37 x 36 colour
// indices 1..256) and "questIconMap" (256 x 3, components in 0..1) to an
// uncompressed MAT v5 file, the form every host reads.
#include <matio.h>

#include <cstdio>

#include "question_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_dialog_icons OUTPUT.mat\n");
    return 2;
  }
  helpboot::IndexedIcon icon = helpboot::drawQuestionIcon();

  mat_t* mat = Mat_CreateVer(argv[1], nullptr, MAT_FT_MAT5);
  if (mat == nullptr) {
    std::fprintf(stderr, "make_dialog_icons: cannot create %s\n", argv[1]);
    return 1;
  }
  size_t iconDims[2] = {helpboot::IndexedIcon::kRows, helpboot::IndexedIcon::kCols};
  size_t mapDims[2] = {256, 3};
  matvar_t* data = Mat_VarCreate("questIconData", MAT_C_DOUBLE, MAT_T_DOUBLE, 2,
                                 iconDims, icon.indices.data(), MAT_F_DONT_COPY_DATA);
  matvar_t* map = Mat_VarCreate("questIconMap", MAT_C_DOUBLE, MAT_T_DOUBLE, 2,
                                mapDims, icon.colormap.data(), MAT_F_DONT_COPY_DATA);
  const bool failed = data == nullptr || map == nullptr ||
                      Mat_VarWrite(mat, data, MAT_COMPRESSION_NONE) != 0 ||
                      Mat_VarWrite(mat, map, MAT_COMPRESSION_NONE) != 0;
  Mat_VarFree(data);
  Mat_VarFree(map);
  Mat_Close(mat);
  if (failed) {
    std::fprintf(stderr, "make_dialog_icons: cannot write %s\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
