#pragma once
// Shared services that work on the company's data: record services,
// parameter store, rights, audit log, operation passwords, work tables.
