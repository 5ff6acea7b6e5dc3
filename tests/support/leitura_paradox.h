#pragma once
// Reading back the Paradox tables the program writes, for the tests.
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>
// The library's header declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

namespace krav::teste {

/// A table's rows as text, field by field ("" for an empty field; memos as
/// their leaders: the library cannot read its memo files back).
inline std::vector<QStringList> leTabelaParadox(const QString& arquivo)
{
    pxdoc_t* doc = PX_new();
    EXPECT_GE(PX_open_file(doc, QFile::encodeName(arquivo).constData()), 0) << arquivo.toStdString();
    std::vector<QStringList> linhas;
    const int n = PX_get_num_fields(doc);
    for (int r = 0; r < PX_get_num_records(doc); ++r) {
        pxval_t** v = PX_retrieve_record(doc, r);
        QStringList l;
        for (int k = 0; k < n; ++k) {
            if (v[k]->isnull)
                l << QString();
            else if (v[k]->type == pxfAlpha)
                l << QStringDecoder("windows-1252").decode(QByteArray(v[k]->value.str.val, v[k]->value.str.len));
            else if (v[k]->type == pxfLong || v[k]->type == pxfDate || v[k]->type == pxfShort || v[k]->type == pxfLogical)
                l << QString::number(v[k]->value.lval);
            else
                l << QString::number(v[k]->value.dval);
        }
        linhas.push_back(l);
    }
    PX_close(doc);
    PX_delete(doc);
    return linhas;
}

} // namespace krav::teste
