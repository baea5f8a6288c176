// Small shape checks shared by the strict readers of the service's records.
export type JsonObject = Record<string, unknown>;

export function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function isNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

export function textOrNull(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

export type Currency = 'IRR' | 'USD';

export function isCurrency(value: unknown): value is Currency {
  return value === 'IRR' || value === 'USD';
}

// The member must be there; null stands for "no dollar price".
export function hasCentsMember(record: JsonObject): boolean {
  return 'amount_usd_cents' in record && (record.amount_usd_cents === null || isNumber(record.amount_usd_cents));
}
