// The one object-shape check of the client: a JSON object, never null and never a list.
export type JsonRecord = Record<string, unknown>;

export function isRecord(value: unknown): value is JsonRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// For lenient readers: anything that is not an object reads as one without members.
export function asRecord(value: unknown): JsonRecord {
  return isRecord(value) ? value : {};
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
export function hasCentsMember(record: JsonRecord): boolean {
  return 'amount_usd_cents' in record && (record.amount_usd_cents === null || isNumber(record.amount_usd_cents));
}
