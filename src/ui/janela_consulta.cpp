/*
 * Builds a dialog with a read-only grid over one query and runs it as a single modal call. The
 * constructor only prepares: it sets the SQL, binds the values and hooks the column titles,
 * without opening the query. MostraJanelaConsulta then opens it, and only on success attaches it
 * to the grid, sizes the columns and runs the dialog.
 */
#include "ui/janela_consulta.h"

#include "core/dialogos.h"
#include "ui/campo_dados.h"
#include "ui/grade_dados.h"

#include <QAbstractItemView>
#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace krav {

JanelaConsulta::JanelaConsulta(const ConfigJanelaConsulta& cfg, Banco& banco, QWidget* pai)
    : QDialog(pai), consulta_(std::make_unique<Query>(&banco))
{
    setObjectName(QStringLiteral("JanelaConsulta"));
    setWindowTitle(cfg.titulo);
    resize(cfg.largura, cfg.altura);
    auto* raiz = new QVBoxLayout(this);
    auto* painel = new QFrame(this);
    painel->setFixedHeight(46);
    auto* linha = new QVBoxLayout(painel);
    Cabecalho = new QLabel(cfg.cabecalho, painel);
    QFont f = Cabecalho->font();
    f.setBold(true);
    Cabecalho->setFont(f);
    linha->addWidget(Cabecalho);
    raiz->addWidget(painel);

    consulta_->SetSQL(cfg.sql);
    for (auto it = cfg.valores.begin(); it != cfg.valores.end(); ++it)
        consulta_->ParamByName(it.key(), it.value());
    QStringList campos;
    for (const ColunaConsulta& c : cfg.colunas)
        campos << c.campo;
    // The column list is copied into the callback, so it does not depend on the caller's cfg. A
    // configured column that the result lacks is skipped.
    consulta_->AfterOpen = [colunas = cfg.colunas](DataSet& ds) {
        for (const ColunaConsulta& c : colunas)
            if (Field* campo = ds.FindField(c.campo))
                campo->DisplayLabel = c.titulo;
    };
    Grade = new GradeDados(this);
    Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grade->setCampos(campos);
    raiz->addWidget(Grade);
    if (cfg.maximizada)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// The query is a member and dies before QDialog's base deletes its child widgets, so the grid must
// let go of it first.
JanelaConsulta::~JanelaConsulta() { Grade->setDataSource(nullptr); }

void MostraJanelaConsulta(const ConfigJanelaConsulta& cfg, Banco& banco, QWidget* pai)
{
    JanelaConsulta janela(cfg, banco, pai);
    if (!executaComAviso([&] { janela.consulta().Open(); }))
        return;
    // Widths are multiplied before dividing, in integers: the default 100 points gives 400 / 3 =
    // 133 pixels.
    janela.Grade->setDataSource(&janela.consulta());
    // Points to pixels at the screen's 96 per inch.
    for (int i = 0; i < int(cfg.colunas.size()); ++i)
        janela.Grade->setColumnWidth(i, cfg.colunas[size_t(i)].largura * 4 / 3);
    dialogos().executa(janela);
    janela.Grade->setDataSource(nullptr);
    janela.consulta().Close();
}

} // namespace krav
