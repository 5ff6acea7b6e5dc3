#pragma once
// Shared services that work on the company's data: record services,
// parameter store, user rights and audit log.
#include "services/log_sistema.h"
#include "services/parametros.h"
#include "services/permissoes.h"
#include "services/registro.h"
#include "services/tabelas_servicos.h"
