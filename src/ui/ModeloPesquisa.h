#pragma once

// The search dialog's grid is TModeloMemTable, its ticks kept by the search
// dataset (TMarcasPesquisa); this name stays only while files still include
// it.
#include "ui/ModeloMemTable.h"
