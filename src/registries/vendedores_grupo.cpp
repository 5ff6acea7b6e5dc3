/*
 * Keeps one client's sellers per product group: a joined query supplies the rows to show, while a
 * separate cursor on CLPRVEND takes the edits. defineCliente sets the branch and client that both
 * work on; alterar and excluir then look up the list's current row by key in the table before
 * touching it, and incluir appends one with the client's part of the key filled in. A row stays in
 * edit until gravar or cancelar, and a new operation is refused meanwhile. The list does not
 * follow the table by itself, so it is run again after a post or a delete.
 */
#include "registries/vendedores_grupo.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "data/erros.h"
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "products/TFoCadNivel.h"
#include "services/registro.h"

namespace krav {

void defineTabelasVendedoresGrupo()
{
    registraTabelasClifor();
    // The groups are the product level-2 registry's table: one layout, its own.
    registraTabelasNiveis();
}

VendedoresGrupoLogica::VendedoresGrupoLogica(Banco* banco)
    : banco_(banco), tabela_(QStringLiteral("CLPRVEND"), banco), lista_(banco)
{
    defineTabelasVendedoresGrupo();
    lista_.SetSQL(QStringLiteral(
        "SELECT C.Filial, C.Cod_Clifor, C.Nivel2, C.Cod_Vende, N.Descric2, V.Nome_Vende FROM Clprvend C "
        "LEFT JOIN Estniv2 N ON N.Filial = C.Filial AND N.Nivel2 = C.Nivel2 "
        "LEFT JOIN Vendedor V ON V.Filial = C.Filial AND V.Cod_Vende = C.Cod_Vende "
        "WHERE C.Filial = :CodFil AND C.Cod_Clifor = :CodCli ORDER BY C.Nivel2, V.Nome_Vende"));
}

void VendedoresGrupoLogica::defineCliente(int filial, int cliente)
{
    // A row still in edit belongs to the previous client and is dropped before the keys change.
    if (editando())
        tabela_.Cancel();
    filial_ = filial;
    cliente_ = cliente;
    Banco& b = banco_ ? *banco_ : bancoEmpresa();
    // The list joins all three, so its SELECT would fail on a database where one of them was never
    // made.
    for (const char* t : {"CLPRVEND", "Estniv2", "Vendedor"})
        b.garanteTabela(QString::fromLatin1(t));
    tabela_.Open();
    releLista();
}

void VendedoresGrupoLogica::releLista()
{
    lista_.Close();
    lista_.ParamByName(QStringLiteral("CodFil"), filial_);
    lista_.ParamByName(QStringLiteral("CodCli"), cliente_);
    lista_.Open();
}

bool VendedoresGrupoLogica::achaLinha()
{
    if (!lista_.Active() || lista_.IsEmpty())
        return false;
    const QVariantList chave = {filial_, lista_[QStringLiteral("Cod_Clifor")].Value(), lista_[QStringLiteral("Nivel2")].Value()};
    if (tabela_.FindKey(chave))
        return true;
    // The list is a snapshot, so a row removed by another station can still be on it; reading
    // again takes it off.
    dialogos().erro(QStringLiteral("Registro não cadastrado"));
    releLista();
    return false;
}

bool VendedoresGrupoLogica::incluir()
{
    // cliente_ is 0 until defineCliente is called, and a row without a client is not begun.
    if (editando() || cliente_ == 0)
        return false;
    tabela_.Append();
    tabela_[QStringLiteral("Filial")].SetAsInteger(filial_);
    tabela_[QStringLiteral("Cod_Clifor")].SetAsInteger(cliente_);
    return true;
}

bool VendedoresGrupoLogica::alterar()
{
    if (editando() || !achaLinha())
        return false;
    try {
        tabela_.Edit();
    } catch (const ErroBanco& e) {
        dialogos().erro(e.mensagem());
        return false;
    }
    return true;
}

bool VendedoresGrupoLogica::excluir()
{
    if (editando() || !lista_.Active() || lista_.IsEmpty())
        return false;
    bool apagou = false;
    if (achaLinha()) {
        if (dialogos().confirma(QStringLiteral("Confirma eliminação deste registro ?")) == Botao::Sim) {
            try {
                tabela_.Delete();
                apagou = true;
            } catch (const ErroBanco& e) {
                dialogos().erro(e.mensagem());
            }
        }
        releLista();
    }
    return apagou;
}

bool VendedoresGrupoLogica::gravar()
{
    if (!editando() || !GravaRegistro(tabela_))
        return false;
    releLista();
    return true;
}

void VendedoresGrupoLogica::cancelar()
{
    if (editando())
        tabela_.Cancel();
}

bool VendedoresGrupoLogica::defineCodigoVendedor(const QString& texto)
{
    const QString t = texto.trimmed();
    // Outside an edit there is no row to receive the code, so even a text that is no number passes
    // without a message.
    if (t.isEmpty() || !editando())
        return true;
    bool ok = false;
    const int codigo = t.toInt(&ok);
    if (!ok) {
        dialogos().erro(QStringLiteral("Código de vendedor inválido: %1").arg(t));
        return false;
    }
    tabela_[QStringLiteral("Cod_Vende")].SetAsInteger(codigo);
    return true;
}

} // namespace krav
