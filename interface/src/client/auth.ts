import { ApiError } from './apiError';
import { asRecord, type JsonRecord } from './recordChecks';
import { TRANSPORT_TEXTS } from './texts';
import { apiRequest } from './transport';
import { tokenStore } from './tokenStore';

export interface User {
  id: unknown;
  name: string;
  email: string;
  // "admin" and "vip" have meaning; any other value is an ordinary user.
  role: string;
  emailVerifiedAt: string | null;
  createdAt: string | null;
}

function firstPresent(record: JsonRecord, snake: string, camel: string): string | null {
  for (const value of [record[snake], record[camel]]) {
    if (value !== undefined && value !== null) return value as string;
  }
  return null;
}

// Lenient: values are taken as received, and an already mapped record maps to itself.
export function mapUser(raw: unknown): User {
  const record = asRecord(raw);
  return {
    id: record.id,
    name: record.name as string,
    email: record.email as string,
    role: record.role as string,
    emailVerifiedAt: firstPresent(record, 'email_verified_at', 'emailVerifiedAt'),
    createdAt: firstPresent(record, 'created_at', 'createdAt'),
  };
}

// Characters a keyboard or a paste leaves invisibly inside an address.
const INVISIBLE_FORMATTING = /[\u200B-\u200F\u202A-\u202E\u2060\u2066-\u2069]/g;

export function normalizeLoginEmail(text: string): string {
  return text.replace(INVISIBLE_FORMATTING, '').trim().toLowerCase();
}

const DEVICE_MODELS: readonly [RegExp, string][] = [
  [/\bMacintosh\b/, 'Macintosh'],
  [/\biPhone\b/, 'iPhone'],
  [/\biPad\b/, 'iPad'],
  [/\bAndroid\b/, 'Android'],
  [/\bCrOS\b/, 'ChromeOS'],
  [/\bWindows\b/, 'Windows'],
  [/\bLinux\b/, 'Linux'],
];

export function deviceNameFrom(userAgent: string): string {
  const model = DEVICE_MODELS.find(([pattern]) => pattern.test(userAgent))?.[1] ?? 'device';
  return `Cinavo Mobile - ${model}`;
}

function deviceName(): string {
  return deviceNameFrom(typeof navigator === 'undefined' ? '' : navigator.userAgent);
}

interface TokenPayload {
  access_token?: unknown;
  user?: unknown;
}

async function signInWith(path: string, body: Record<string, string>): Promise<User> {
  const envelope = await apiRequest<TokenPayload | null>(path, { method: 'POST', body: JSON.stringify(body) });
  const payload = envelope.data ?? {};
  // A success without a token would report a sign-in that no later request can use.
  if (typeof payload.access_token !== 'string' || payload.access_token === '') {
    throw new ApiError(TRANSPORT_TEXTS.invalidResponse, { kind: 'unknown' });
  }
  await tokenStore.set(payload.access_token);
  return mapUser(payload.user);
}

export function login(email: string, password: string): Promise<User> {
  return signInWith('auth/token', {
    email: normalizeLoginEmail(email),
    password,
    device_name: deviceName(),
  });
}

export function register(name: string, email: string, password: string, passwordConfirmation: string): Promise<User> {
  return signInWith('auth/register-token', {
    name: name.trim(),
    email: normalizeLoginEmail(email),
    password,
    password_confirmation: passwordConfirmation,
    device_name: deviceName(),
  });
}

export async function me(): Promise<User> {
  const envelope = await apiRequest('auth/me', { authenticated: true });
  return mapUser(envelope.data);
}

// The token goes whatever the service says, so a failed request never leaves the user half signed in.
export async function logout(): Promise<void> {
  let failure: unknown = null;
  try {
    await apiRequest('auth/logout', { method: 'POST', authenticated: true });
  } catch (error) {
    failure = error;
  }
  await tokenStore.clear();
  if (failure !== null) throw failure;
}
