#include "server/codecs/fixed.h"

#include <cstring>
#include <string>

#include "server/foundation/numeric_conversion.h"
#include "server/foundation/ifc.h"

void FIX_PutMoney(int32_t &length, char *&cursor, int width, double value, int decimals) {
    // The wire form may need more digits than the width; the writer keeps the leading ones.
    char text[400];
    CON_DobToIfc(value, text, sizeof text, width < 300 ? width : 300, decimals);
    IFC_PutString(length, cursor, width, text);
}

double FIX_GetMoney(int32_t &remaining, const char *&cursor, int width, int decimals) {
    std::string text(static_cast<size_t>(width) + 1, '\0');
    bool whole = remaining >= width;
    IFC_GetString(remaining, cursor, width, text.data());
    // The wire form is digits alone: a sign, a point or any other character makes the field
    // unreadable, so it counts as 0 rather than as a value of another sign or scale.
    for (const char *c = text.c_str(); *c != '\0'; ++c)
        if ((*c < '0' || *c > '9') && *c != ' ') return 0.0;
    double value = 0.0;
    if (whole) CON_IfcToDob(text.c_str(), &value, decimals);
    return value < 0 ? -value : value;
}

void FIX_ReadIFC(int32_t &remaining, const char *&cursor, FixedField *table) {
    for (FixedField *row = table; row->value != nullptr; ++row) {
        switch (row->kind) {
        case 'X': {
            char *text = static_cast<char *>(row->value);
            IFC_GetString(remaining, cursor, row->width, text);
            row->length = static_cast<int32_t>(std::strlen(text));
            break;
        }
        case 'N': {
            int32_t &number = *static_cast<int32_t *>(row->value);
            IFC_GetInt(remaining, cursor, row->width, number);
            row->length = number >= 1 ? row->width : 0;
            break;
        }
        case 'M':
            *static_cast<double *>(row->value) = FIX_GetMoney(remaining, cursor, row->width, 2);
            row->length = row->width;
            break;
        default:
            break;
        }
    }
}

void FIX_ReadIFC(int32_t &remaining, char *&cursor, FixedField *table) {
    const char *p = cursor;
    FIX_ReadIFC(remaining, p, table);
    cursor += p - cursor;
}

void FIX_WriteIFC(int32_t &length, char *&cursor, const FixedField *table) {
    for (const FixedField *row = table; row->value != nullptr; ++row) {
        switch (row->kind) {
        case 'X':
            IFC_PutString(length, cursor, row->width, static_cast<const char *>(row->value));
            break;
        case 'N':
            IFC_PutInt(length, cursor, row->width, *static_cast<const int32_t *>(row->value));
            break;
        case 'M':
            FIX_PutMoney(length, cursor, row->width, *static_cast<const double *>(row->value), 2);
            break;
        default:
            break;
        }
    }
}

void FIX_ClearField(FixedField *row) {
    row->length = 0;
    switch (row->kind) {
    case 'X':
        static_cast<char *>(row->value)[0] = '\0';
        break;
    case 'N':
        *static_cast<int32_t *>(row->value) = 0;
        break;
    case 'M':
        *static_cast<double *>(row->value) = 0.0;
        break;
    default:
        break;
    }
}

void FIX_ClearAll(FixedField *table) {
    for (FixedField *row = table; row->value != nullptr; ++row)
        FIX_ClearField(row);
}
