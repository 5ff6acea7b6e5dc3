/*
 * Opens the IBGE code page and narrows or searches the municipality table for address fields. The
 * filter works on a cursor the caller owns, while the search uses the current company's database
 * and hands the code to an edit; the button built at the end joins that search to a field of the
 * row being edited.
 */
#include "registries/ajudas_endereco.h"

#include "data/dataset.h"
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "print/selecao_multipla.h"
#include "ui/TFoSelecaoMultipla.h"
#include "ui/cadastro_base.h"

#include "ui/campo_dados.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace krav {

QUrl enderecoPaginaIbge()
{
    // A blank setting counts as unset. fromUserInput also takes an address typed without its
    // scheme.
    const QString v = qEnvironmentVariable("KRAV_IBGE_MUNICIPIOS").trimmed();
    return QUrl::fromUserInput(v.isEmpty() ? QStringLiteral("https://www.ibge.gov.br/explica/codigos-dos-municipios.php") : v);
}

void abrePaginaIbge()
{
    abreEndereco(enderecoPaginaIbge());
}

bool filtraMunicipiosDoEstado(Table& munic, const QString& uf)
{
    registraTabelasClifor();
    // UF is read from the same database as the cursor, so prefix and municipalities belong
    // together. The state is looked up as given; municipiosDoEstado trims it and puts it in
    // capitals first.
    Table ufs(QStringLiteral("UF"), &munic.banco());
    ufs.Open();
    if (!ufs.FindKey({uf}))
        return false;
    // The state's code reaches the engine as a bound prefix, never as text
    // of the condition.
    munic.SetFiltered(false);
    // IBGE municipality codes begin with the two digits of their state: for 31 the bound value is
    // "31%", which matches 3106200 and leaves out 3550308.
    munic.SetFilter(QStringLiteral("CoMunicipio LIKE ?"), {ufs[QStringLiteral("coUF")].AsString().trimmed() + QLatin1Char('%')});
    munic.SetFiltered(true);
    return true;
}

std::optional<QString> PesquisaMunicipio(QLineEdit* alvo)
{
    registraTabelasClifor();
    Banco& b = bancoEmpresa();
    b.garanteTabela(QStringLiteral("MUNIC"));
    const PedidoSelecaoMultipla p =
        pedidoCodigoDescricao(b, QStringLiteral("MUNIC"), QStringLiteral("CoMunicipio"), QStringLiteral("NoMunicipio"));
    std::optional<QString> r = PesquisaSelecaoMultipla(&b, p, alvo);
    if (r && alvo)
        alvo->setText(r->trimmed());
    return r;
}

QPushButton* acrescentaPesquisaMunicipio(FormCadastro& f, const QString& controle, const QString& campo)
{
    auto* edit = qobject_cast<QLineEdit*>(f.controle(controle));
    if (!f.linhaDoControle(controle) || !edit)
        return nullptr;
    auto* b = new QPushButton(QStringLiteral("..."), edit->parentWidget());
    b->setObjectName(QStringLiteral("BotaoPesquisaMunicipio"));
    f.acrescentaNaLinha(controle, b);
    QObject::connect(b, &QPushButton::clicked, &f, [&f, edit, campo] {
        const std::optional<QString> r = PesquisaMunicipio(edit);
        // The search puts the code in the edit; this puts it in the row's field, which takes a
        // value just while the row is being included or altered.
        if (r && f.logica().editando())
            executaComAviso([&] { f.logica().Tabela[campo].SetAsString(r->trimmed()); });
    });
    return b;
}

} // namespace krav
