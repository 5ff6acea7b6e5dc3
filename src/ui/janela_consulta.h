#pragma once
// A read-only grid window built at run time over one query: a caption, a
// bold heading on a panel above the grid, the query with its values bound
// by name, and the columns (title, field, width). The change logs of the
// registries (clients, products) are shown through it.

#include "data/dataset.h"

#include <QDialog>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

class QLabel;

namespace krav {

class Banco;
class GradeDados;

struct ColunaConsulta {
    QString titulo;
    QString campo;
    int largura = 100; ///< points
};

struct ConfigJanelaConsulta {
    QString titulo;      ///< caption
    QString cabecalho;   ///< bold text on the panel above the grid
    QString sql;         ///< ":Nome" parameters, bound from `valores`
    QVariantMap valores;
    std::vector<ColunaConsulta> colunas;
    int largura = 545, altura = 400;
    bool maximizada = true;
};

class JanelaConsulta : public QDialog {
    Q_OBJECT
public:
    JanelaConsulta(const ConfigJanelaConsulta& cfg, Banco& banco, QWidget* pai = nullptr);
    ~JanelaConsulta() override;

    Query& consulta() { return *consulta_; }
    QLabel* Cabecalho;
    GradeDados* Grade;

private:
    std::unique_ptr<Query> consulta_;
};

/// Opens the query (a failure is told and nothing is shown), shows the
/// window modally and frees it with its query.
void MostraJanelaConsulta(const ConfigJanelaConsulta& cfg, Banco& banco, QWidget* pai = nullptr);

} // namespace krav
