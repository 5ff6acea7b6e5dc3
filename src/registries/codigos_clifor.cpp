/*
 * Keeps the code ranges of six categories per branch in the single `Limitcod` row of that branch.
 * Both forms of leLimites turn the row into a LimitesCodigo, which categoriaDoCodigo and the
 * dialog read without touching the database again. That copy can be out of date as soon as another
 * station saves, so the two functions that write the last codes take no LimitesCodigo and test the
 * stored values inside their UPDATE. The category number, 1 to 6, ties together suffixes,
 * captions, array slots and radio button ids.
 */
#include "registries/codigos_clifor.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/dataset.h"
#include "data/modulos/dm_clifor.h"
#include "registries/instalacoes_cadastros.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace krav {

namespace {
// The order is the category order: slot 0 is category 1. Field names are built from these
// suffixes, so moving one would make a category read and write another's columns.
const std::array<const char*, 6> kSufixos = {"Cli", "Ven", "For", "Tra", "Ban", "Div"};

// Takes the field's name as the catalogue declares it, or the name given when the catalogue has no
// such field, before turning it into its SQL form.
QString coluna(Banco& b, const QString& campo)
{
    const DefCampo* c = Catalogo::global().obtem(QStringLiteral("Limitcod")).campo(campo);
    return b.nomeSql(c ? c->nome : campo);
}
} // namespace

// The category must be 1 to 6, as the index is not checked: 0 would wrap round to a huge position.
QString sufixoCategoria(int categoria) { return QString::fromLatin1(kSufixos[size_t(categoria - 1)]); }

// Only the captions depend on the installation; the fields behind each category stay the same. The
// tests run in sequence, so for a number found in more than one list the later caption replaces
// the earlier one.
QStringList rotulosCategorias(int fatModNf)
{
    QStringList r = {QStringLiteral("Clientes"),        QStringLiteral("Vendedores"), QStringLiteral("Fornecedores"),
                     QStringLiteral("Transportadoras"), QStringLiteral("Bancos"),     QStringLiteral("Credores Diversos")};
    if (instalacoes::CategoriaClientesAVista.contains(fatModNf))
        r[5] = QStringLiteral("Clientes à Vista");
    if (instalacoes::CategoriaVistoriadores.contains(fatModNf)) {
        r[1] = QStringLiteral("Vistoriadores");
        r[4] = QStringLiteral("Seguradoras");
        r[5] = QStringLiteral("Corretoras");
    }
    if (instalacoes::CategoriaAgencias.contains(fatModNf)) {
        r[4] = QStringLiteral("Agências Publicidade");
        r[5] = QStringLiteral("Clientes Atacado");
    }
    return r;
}

LimitesCodigo leLimites(DataSet& t)
{
    LimitesCodigo l;
    // Without a current row the result keeps existe false and all ranges at zero.
    if (!t.Active() || t.IsEmpty())
        return l;
    l.existe = true;
    for (int c = 1; c <= 6; ++c) {
        const QString s = sufixoCategoria(c);
        FaixaCodigo& f = l.faixas[size_t(c - 1)];
        f.inicio = t[QStringLiteral("Cod_Ini") + s].AsInteger();
        f.fim = t[QStringLiteral("Cod_Fim") + s].AsInteger();
        f.ultimo = t[QStringLiteral("UltCod_") + s].AsInteger();
    }
    return l;
}

LimitesCodigo leLimites(Banco& b, int filial)
{
    // The table has to be declared and present before coluna looks up its fields and the SELECT
    // runs.
    registraTabelasClifor();
    b.garanteTabela(QStringLiteral("Limitcod"));
    QStringList cols;
    for (int c = 1; c <= 6; ++c) {
        const QString s = sufixoCategoria(c);
        // Three columns per category, in the order first, last, last given out. The reading below
        // relies on it.
        cols << coluna(b, QStringLiteral("Cod_Ini") + s) << coluna(b, QStringLiteral("Cod_Fim") + s)
             << coluna(b, QStringLiteral("UltCod_") + s);
    }
    QSqlQuery q = b.executa(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                .arg(cols.join(QStringLiteral(", ")), b.nomeSql(QStringLiteral("Limitcod")),
                                     coluna(b, QStringLiteral("Filial"))),
                            {filial});
    LimitesCodigo l;
    if (!q.next())
        return l;
    l.existe = true;
    // Here c counts from 0, so category 4 has c = 3 and takes result columns 9, 10 and 11.
    for (int c = 0; c < 6; ++c)
        l.faixas[size_t(c)] = {q.value(c * 3).toLongLong(), q.value(c * 3 + 1).toLongLong(), q.value(c * 3 + 2).toLongLong()};
    return l;
}

int categoriaDoCodigo(const LimitesCodigo& l, qint64 codigo)
{
    // Needed because an empty range runs from 0 to 0 and so holds code 0: without this test, a
    // missing row would put code 0 in category 6.
    if (!l.existe)
        return 0;
    int categoria = 0;
    // The loop does not stop at the first hit, so the later category wins where ranges overlap.
    // With clients 1 to 999 and suppliers 500 to 1500, code 700 gives 3.
    for (int c = 1; c <= 6; ++c)
        if (l.faixa(c).contem(codigo))
            categoria = c;
    return categoria;
}

// Builds one CASE per category, so a code lying in two overlapping ranges moves both last codes.
// The result tells whether the UPDATE reported a row for the branch, not which range moved.
bool avancaUltimoCodigo(Banco& b, int filial, qint64 codigo)
{
    if (codigo == CodigoSemAvanco)
        return false;
    // One UPDATE: the row's lock is held by the engine for the statement,
    // so two stations never move a last code down.
    QStringList sets;
    QVariantList valores;
    for (int c = 1; c <= 6; ++c) {
        const QString s = sufixoCategoria(c);
        const QString ini = coluna(b, QStringLiteral("Cod_Ini") + s), fim = coluna(b, QStringLiteral("Cod_Fim") + s),
                      ult = coluna(b, QStringLiteral("UltCod_") + s);
        // With range 1 to 999 and last code 41, code 50 stores 50, while code 30 or code 1200
        // leaves 41. A null last code counts as 0 in the comparison.
        sets << QStringLiteral("%1 = CASE WHEN ? BETWEEN %2 AND %3 AND COALESCE(%1, 0) < ? THEN ? ELSE %1 END")
                    .arg(ult, ini, fim);
        // The markers are positional: the code is bound three times per category, for the range
        // test, the comparison and the new value. The branch comes last, giving 19 values.
        valores << codigo << codigo << codigo;
    }
    valores << filial;
    QSqlQuery q = b.executa(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                .arg(b.nomeSql(QStringLiteral("Limitcod")), sets.join(QStringLiteral(", ")),
                                     coluna(b, QStringLiteral("Filial"))),
                            valores);
    return q.numRowsAffected() > 0;
}

// The comparison with the stored last code sits in the WHERE clause. If code 50 is given back
// while the column holds 50, it becomes 49; if another station has already moved it to 51, no row
// matches and the result is false.
bool devolveUltimoCodigo(Banco& b, int filial, int categoria, qint64 codigo)
{
    if (categoria < 1 || categoria > 6)
        return false;
    const QString ult = coluna(b, QStringLiteral("UltCod_") + sufixoCategoria(categoria));
    QSqlQuery q = b.executa(QStringLiteral("UPDATE %1 SET %2 = %2 - 1 WHERE %3 = ? AND %2 = ?")
                                .arg(b.nomeSql(QStringLiteral("Limitcod")), ult, coluna(b, QStringLiteral("Filial"))),
                            {filial, codigo});
    return q.numRowsAffected() > 0;
}

// ================================================================ dialog

QString PedeCodigoCategoria(const LimitesCodigo& l, const QString& proposta, int fatModNf)
{
    QDialog d;
    d.setObjectName(QStringLiteral("TLimiteCodigo"));
    d.setWindowTitle(QStringLiteral("Intervalo de Codigos"));
    auto* grade = new QGridLayout(&d);
    auto* grupo = new QGroupBox(QStringLiteral("DESCRIÇÃO"), &d);
    grupo->setObjectName(QStringLiteral("RadioGroup1"));
    auto* linhas = new QVBoxLayout(grupo);
    auto* botoes = new QButtonGroup(&d);
    grade->addWidget(grupo, 1, 0, 6, 1);
    const QStringList titulos = {QStringLiteral("DE"), QStringLiteral("A"), QStringLiteral("ÚLTIMO")};
    for (int k = 0; k < 3; ++k)
        grade->addWidget(new QLabel(titulos[k], &d), 0, k + 1);
    grade->addWidget(new QLabel(QStringLiteral("PRÓXIMO"), &d), 0, 4);
    auto* proximo = new QLineEdit(&d);
    proximo->setObjectName(QStringLiteral("EdProximo"));
    proximo->setReadOnly(true);
    // The caller's proposal stays in the field until a category is clicked, and is returned
    // unchanged if none is.
    proximo->setText(proposta);
    grade->addWidget(proximo, 1, 4);
    const QStringList rotulos = rotulosCategorias(fatModNf);
    for (int c = 1; c <= 6; ++c) {
        auto* r = new QRadioButton(rotulos[c - 1], grupo);
        r->setObjectName(QStringLiteral("Categoria%1").arg(c));
        linhas->addWidget(r);
        // The category serves as the button's id, which is what idClicked passes to the handler
        // below.
        botoes->addButton(r, c);
        const FaixaCodigo& f = l.faixa(c);
        const qint64 numeros[] = {f.inicio, f.fim, f.ultimo};
        for (int k = 0; k < 3; ++k) {
            auto* rotulo = new QLabel(QString::asprintf("%6lld", numeros[k]), &d);
            rotulo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grade->addWidget(rotulo, c, k + 1);
        }
    }
    // A range whose last code is 41 proposes 42. The sum is not compared with the end of the
    // range, and nothing is written to the database here.
    QObject::connect(botoes, &QButtonGroup::idClicked, &d,
                     [&](int c) { proximo->setText(QString::number(l.faixa(c).ultimo + 1)); });
    auto* ok = new QPushButton(QStringLiteral("OK"), &d);
    ok->setObjectName(QStringLiteral("BotaoOk"));
    grade->addWidget(ok, 7, 4);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    d.setFixedSize(d.sizeHint());
    dialogos().executa(d);
    // Read however the dialog was closed: the accept result is not looked at.
    return proximo->text();
}

} // namespace krav
