// The registry frame's list query: the grid shows the rows in an order of
// the screen's choosing while the edits stay on the table; the two meet on
// the list's key.

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/dataset.h"
#include "ui/cadastro_base.h"
#include "ui/campo_dados.h"

namespace krav {

namespace {

QVariantList chaveDe(DataSet& ds, const QString& campos)
{
    QVariantList r;
    for (const QString& c : campos.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        r << ds[c].Value();
    return r;
}

} // namespace

void CadastroLogica::preparaLista()
{
    if (cfg_.sqlLista.isEmpty())
        return;
    lista_ = std::make_unique<Query>(&Tabela.banco());
    lista_->Name = QStringLiteral("QLista");
    ordemLista_ = cfg_.ordemLista;
    // Its columns take the field list's titles and display formats, as the
    // table's would.
    lista_->AfterOpen = [this](DataSet& ds) {
        for (const auto& c : cfg_.campos)
            if (Field* f = c.posicaoGrade >= 0 || !c.formato.isEmpty() ? ds.FindField(c.campo) : nullptr) {
                if (c.posicaoGrade >= 0)
                    f->DisplayLabel = tituloDaColuna(c);
                if (!c.formato.isEmpty())
                    f->DisplayFormat = c.formato;
            }
    };
}

void CadastroLogica::abreLista(const QString& ordem, const QVariantList& chave)
{
    if (!lista_)
        return;
    ordemLista_ = ordem;
    lista_->Close();
    lista_->SetSQL(cfg_.sqlLista + (ordem.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + ordem));
    if (lista_->ParamNames().contains(QStringLiteral("CodFilial")))
        lista_->ParamByName(QStringLiteral("CodFilial"), contexto().FilialAtual);
    lista_->Open();
    if (!chave.isEmpty())
        lista_->Locate(cfg_.chaveLista, chave);
}

void CadastroLogica::abreListaNaLinha() { abreLista(ordemLista_, chaveDe(Tabela, cfg_.chaveLista)); }

QVariantList CadastroLogica::chaveDaLista()
{
    if (!lista_ || !lista_->Active() || lista_->IsEmpty())
        return {};
    return chaveDe(*lista_, cfg_.chaveLista);
}

bool CadastroLogica::posicionaDaLista()
{
    const QVariantList chave = chaveDaLista();
    if (chave.isEmpty())
        return false;
    bool achou = false;
    executaComAviso([&] { achou = Tabela.Locate(cfg_.chaveLista, chave); });
    if (!achou && !cfg_.mensagemSemLinha.isEmpty())
        dialogos().mostra(cfg_.mensagemSemLinha);
    return achou;
}

} // namespace krav
