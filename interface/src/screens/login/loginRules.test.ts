import { describe, expect, it } from 'vitest';
import { failureText, fieldErrorsOf, isLongEnoughPassword, isValidEmail, signUpErrorOf } from './loginRules';

describe('e-mail address check', () => {
  it.each([
    'user@cinavo.test',
    'USER@Cinavo.Test',
    "o'neil+tag_1-x.y@mail-1.example.co",
    'a@b.cd',
    'x@1.example.com',
    '_@a-b.example.org',
  ])('accepts %j', (address) => {
    expect(isValidEmail(address)).toBe(true);
  });

  it.each([
    ' user@cinavo.test',
    'user@cinavo.test ',
    'us er@cinavo.test',
    '\u200Fuser@cinavo.test',
    'کاربر@cinavo.test',
    'usér@cinavo.test',
    '.user@cinavo.test',
    'user.@cinavo.test',
    "user'@cinavo.test",
    'us..er@cinavo.test',
    'user@cinavo..test',
    'user@.cinavo.test',
    'user@-cinavo.test',
    'user@cinavo',
    'user@cinavo.t',
    'user@cinavo.t3',
    'user@cinavo.test.',
    '@cinavo.test',
    'user@',
    'user@@cinavo.test',
    'user@cinavo.test@x.io',
    'user#1@cinavo.test',
    '',
  ])('refuses %j', (address) => {
    expect(isValidEmail(address)).toBe(false);
  });
});

describe('password length', () => {
  it.each([
    ['1234567', false],
    ['12345678', true],
    ['۱۲۳۴۵۶۷', false],
    ['😀😀😀😀', true],
    ['😀😀😀a', false],
    ['😀😀😀ab', true],
    ['😀😀😀', false],
  ])('%j long enough: %s', (password, enough) => {
    expect(isLongEnoughPassword(password)).toBe(enough);
  });
});

const form = { name: '', email: 'user@cinavo.test', password: '12345678', passwordConfirmation: '12345678' };

describe('form checks', () => {
  it('reports both field errors of a bad address and a 7-character password', () => {
    expect(fieldErrorsOf({ ...form, email: 'x', password: '1234567' })).toEqual({
      email: 'ایمیل معتبر وارد کنید.',
      password: 'رمز عبور حداقل ۸ نویسه است.',
    });
    expect(fieldErrorsOf(form)).toEqual({});
  });

  it.each([
    ['two letters and a space', { name: 'ab ' }, null],
    ['one letter between spaces', { name: ' a ' }, { name: 'نام باید حداقل ۲ نویسه باشد.' }],
    [
      'a differing confirmation',
      { name: 'سارا', passwordConfirmation: '12345679' },
      { passwordConfirmation: 'تکرار رمز عبور مطابقت ندارد.' },
    ],
    [
      'a short name before a differing confirmation',
      { name: 'a', passwordConfirmation: 'x' },
      { name: 'نام باید حداقل ۲ نویسه باشد.' },
    ],
  ])('sign-up with %s', (_case, change, expected) => {
    expect(signUpErrorOf({ ...form, ...change })).toEqual(expected);
  });

  it('shows the failure message, or the mode default when it has none', () => {
    expect(failureText(new Error('این ایمیل قبلاً ثبت شده است.'), 'sign-up')).toBe('این ایمیل قبلاً ثبت شده است.');
    expect(failureText(new Error(''), 'sign-up')).toBe('ثبت‌نام انجام نشد.');
    expect(failureText('boom', 'sign-in')).toBe('ورود انجام نشد.');
  });
});
