#pragma once
// Forward declarations of the project database library: the core (connection, records, project
// database, collections, files, coordinate systems, layers, settings), the line and position records,
// and the interpretation records. The classes call each other, so headers include this one and the
// full definitions only where they need them.

#include <cstdint>

#include "utils/core/data_kinds.h"

namespace Orlo {

namespace DB {

/// A key only `T` can make. A constructor that takes one is public, so std::make_shared reaches it,
/// yet only `T` can call it: the way to keep a record's row constructor to the class that reads rows.
template <class T>
class CKey {
    friend T;
    CKey() = default;
};

// Connection and records.
class CDatabase;
class SQL_Stmt;
struct SVersion;
class CRecord;
class IteratableRecord;
template <typename T, typename DBT>
class IRFactory;
template <typename T, typename DBT>
class record_iter;

// Project database core.
class CInterpDatabase;
class IWatcher;
class CWatchItem;
class IDrawContext;
class CFile;
struct SFile;
class CDBImageFile;
class CDBCollection;
class ICoordinateSystem;
struct SCoordinateSystem;
class CDBCoordinateRelationship;
class CDBGlobalCoordinateSystem;
class CProjectCoordinateSystem;
class CLayer;
class CLayerList;
struct SLayer;
class CDBProject;
struct SLineSettings;
class CLineSettings;

// Line and position records.
class CDBGprLine;
class CPositionSet;
template <typename T>
class CLinePosition;
class CDBGps;
class CDBUtm;
class CDBTopo;
class CDBWpt;

// Interpretation records.
struct SVertice;
class CVertice;
struct SShapeType;
class CShapeType;
class CShape;
struct SObservation;
class CObservation;
struct SInterpretation;
class CInterpretation;
struct STemplate;
class CTemplate;
struct SColour;
class CColour;
struct SVelocity;
class CVelocity;
class CInterpList;
struct SReportData;
struct SReportLineData;
struct SReportViewData;
struct SReportDataAtPoint;
class IPointReportable;
struct SLineReportSource;

/// Who owns a file row.
enum EFileOwnerType : int32_t { FILE_OWNER_PROJECT = 0, FILE_OWNER_GPR_LINE = 1, FILE_OWNER_COLLECTION = 2 };
/// Which line-settings table a call means: the project's own, or the templates of the defaults database.
enum EFromTable : int32_t { FROM_PROJECT = 0, FROM_TEMPLATES = 1 };
/// Report row format.
enum ERptFormat : int32_t { CSV = 0, TAB = 1 };

}  // namespace DB
}  // namespace Orlo
