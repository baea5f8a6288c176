import { LOGIN_TEXTS } from './texts';

export type LoginMode = 'sign-in' | 'sign-up';

export interface LoginForm {
  name: string;
  email: string;
  password: string;
  passwordConfirmation: string;
}

export type FieldErrors = Partial<Record<keyof LoginForm, string>>;

// ASCII only: a local part of letters, digits and _'+-. that neither starts with a dot nor ends with
// a dot or an apostrophe, then one or more labels that start with a letter or digit and end in a
// dot, then a final label of two letters or more; never two dots in a row.
const EMAIL_ADDRESS = /^(?!\.)(?!.*\.\.)[A-Za-z0-9_'+.-]*[A-Za-z0-9_+-]@(?:[A-Za-z0-9][A-Za-z0-9-]*\.)+[A-Za-z]{2,}$/;

export function isValidEmail(text: string): boolean {
  return EMAIL_ADDRESS.test(text);
}

// Counted in UTF-16 code units, as the service counts them.
export function isLongEnoughPassword(password: string): boolean {
  return password.length >= 8;
}

// The checks of both modes, run on the text as typed.
export function fieldErrorsOf(form: LoginForm): FieldErrors {
  const errors: FieldErrors = {};
  if (!isValidEmail(form.email)) errors.email = LOGIN_TEXTS.invalidEmail;
  if (!isLongEnoughPassword(form.password)) errors.password = LOGIN_TEXTS.shortPassword;
  return errors;
}

// The sign-up checks that run only once the shared ones pass, first failure only.
export function signUpErrorOf(form: LoginForm): FieldErrors | null {
  if (form.name.trim().length < 2) return { name: LOGIN_TEXTS.shortName };
  if (form.passwordConfirmation !== form.password) return { passwordConfirmation: LOGIN_TEXTS.confirmationMismatch };
  return null;
}

export function failureText(error: unknown, mode: LoginMode): string {
  const message = error instanceof Error ? error.message : '';
  if (message !== '') return message;
  return mode === 'sign-up' ? LOGIN_TEXTS.signUpFailed : LOGIN_TEXTS.signInFailed;
}
