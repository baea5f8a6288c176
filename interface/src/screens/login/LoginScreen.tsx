import foreground from '@assets/brand/cinavo-foreground.png';
import { Eye, EyeSlash, X } from '@phosphor-icons/react';
import { useId, useState, type CSSProperties, type InputHTMLAttributes, type ReactNode } from 'react';
import { useNavigationActions } from '../../shell/navigator';
import { Pressable } from '../../shell/Pressable';
import { Screen } from '../../shell/Screen';
import { useSession } from '../../shell/session';
import { colors, fonts, radius, spacing, type } from '../../shell/theme';
import {
  failureText,
  fieldErrorsOf,
  signUpErrorOf,
  type FieldErrors,
  type LoginForm,
  type LoginMode,
} from './loginRules';
import { LOGIN_TEXTS } from './texts';

const EMPTY_FORM: LoginForm = { name: '', email: '', password: '', passwordConfirmation: '' };

interface FieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'onChange' | 'value' | 'style'> {
  label: string;
  value: string;
  error: string | undefined;
  onChange: (value: string) => void;
  trailing?: ReactNode;
}

function Field({ label, value, error, onChange, trailing, ...input }: FieldProps) {
  const id = useId();
  const box: CSSProperties = {
    display: 'flex',
    alignItems: 'center',
    height: 52,
    boxSizing: 'border-box',
    border: `1px solid ${error ? colors.danger : colors.border}`,
    background: colors.surface,
    borderRadius: radius.control,
  };
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: spacing.xs }}>
      <label htmlFor={id} style={{ fontFamily: fonts.bold }}>
        {label}
      </label>
      <div style={box}>
        <input
          {...input}
          id={id}
          value={value}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? `${id}-error` : undefined}
          onChange={(event) => onChange(event.target.value)}
          style={{
            flex: 1,
            minWidth: 0,
            height: '100%',
            padding: `0 ${spacing.md}px`,
            background: 'transparent',
            border: 'none',
            outline: 'none',
            color: colors.text,
            fontFamily: fonts.regular,
            fontSize: type.base,
          }}
        />
        {trailing}
      </div>
      {error ? (
        <p id={`${id}-error`} style={{ margin: 0, color: colors.danger }}>
          {error}
        </p>
      ) : null}
    </div>
  );
}

export function LoginScreen() {
  const { back } = useNavigationActions();
  const session = useSession();
  const [mode, setMode] = useState<LoginMode>('sign-in');
  const [form, setForm] = useState<LoginForm>(EMPTY_FORM);
  const [fieldErrors, setFieldErrors] = useState<FieldErrors>({});
  const [formError, setFormError] = useState('');
  const [showPassword, setShowPassword] = useState(false);
  const [submitted, setSubmitted] = useState(false);
  const [submitting, setSubmitting] = useState(false);
  const signingUp = mode === 'sign-up';

  const update = (member: keyof LoginForm) => (value: string) => {
    const next = { ...form, [member]: value };
    setForm(next);
    // After the first submission the checks follow every change.
    if (submitted) setFieldErrors(fieldErrorsOf(next));
  };

  const submit = async () => {
    if (submitting) return;
    setSubmitted(true);
    const errors = fieldErrorsOf(form);
    setFieldErrors(errors);
    if (Object.keys(errors).length > 0) return;
    setFormError('');
    if (signingUp) {
      const signUpError = signUpErrorOf(form);
      if (signUpError) {
        setFieldErrors(signUpError);
        return;
      }
    }
    setSubmitting(true);
    try {
      if (signingUp) await session.signUp(form.name, form.email, form.password, form.passwordConfirmation);
      else await session.signIn(form.email, form.password);
      // The tab frame always lies beneath, so back is the screen the user came from, or Home
      // when the window opened on this screen.
      back();
    } catch (error) {
      setFormError(failureText(error, mode));
      setSubmitting(false);
    }
  };

  const switchMode = () => {
    setMode(signingUp ? 'sign-in' : 'sign-up');
    setFormError('');
    setFieldErrors({});
  };

  const passwordToggle = (
    <Pressable
      aria-label={showPassword ? LOGIN_TEXTS.hidePassword : LOGIN_TEXTS.showPassword}
      onPress={() => setShowPassword((shown) => !shown)}
      style={{ width: 48, height: 48, display: 'flex', alignItems: 'center', justifyContent: 'center' }}
    >
      {showPassword ? (
        <EyeSlash size={22} color={colors.muted} aria-hidden="true" />
      ) : (
        <Eye size={22} color={colors.muted} aria-hidden="true" />
      )}
    </Pressable>
  );

  return (
    <Screen>
      {/* The close control keeps to the top left corner, across from where a back arrow would stand. */}
      <Pressable
        aria-label={LOGIN_TEXTS.close}
        onPress={back}
        style={{
          position: 'fixed',
          top: 54,
          left: 20,
          width: 48,
          height: 48,
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          zIndex: 1,
        }}
      >
        <X size={24} color={colors.text} aria-hidden="true" />
      </Pressable>
      <form
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
        style={{
          display: 'flex',
          flexDirection: 'column',
          justifyContent: 'center',
          gap: spacing.md,
          minHeight: '100%',
          boxSizing: 'border-box',
          padding: `72px ${spacing.lg}px`,
          maxWidth: 480,
          margin: '0 auto',
        }}
      >
        <img
          src={foreground}
          alt={LOGIN_TEXTS.logo}
          width={72}
          height={72}
          style={{ alignSelf: 'center', borderRadius: 16 }}
        />
        <h1 style={{ margin: 0, fontFamily: fonts.bold, fontSize: type.heading }}>
          {signingUp ? LOGIN_TEXTS.headingSignUp : LOGIN_TEXTS.headingSignIn}
        </h1>
        <p style={{ margin: 0, color: colors.muted }}>
          {signingUp ? LOGIN_TEXTS.captionSignUp : LOGIN_TEXTS.captionSignIn}
        </p>
        {signingUp ? (
          <Field
            label={LOGIN_TEXTS.name}
            value={form.name}
            error={fieldErrors.name}
            onChange={update('name')}
            autoCapitalize="words"
            autoComplete="name"
          />
        ) : null}
        <Field
          label={LOGIN_TEXTS.email}
          value={form.email}
          error={fieldErrors.email}
          onChange={update('email')}
          // A text box keeps the address as typed; an e-mail box would trim the spaces the check refuses.
          type="text"
          // Addresses are Latin: typed and shown left to right.
          dir="ltr"
          inputMode="email"
          autoComplete="email"
          autoCorrect="off"
          autoCapitalize="none"
          spellCheck={false}
        />
        <Field
          label={LOGIN_TEXTS.password}
          value={form.password}
          error={fieldErrors.password}
          onChange={update('password')}
          type={showPassword ? 'text' : 'password'}
          autoComplete="current-password"
          autoCorrect="off"
          autoCapitalize="none"
          spellCheck={false}
          trailing={passwordToggle}
        />
        {signingUp ? (
          <Field
            label={LOGIN_TEXTS.passwordConfirmation}
            value={form.passwordConfirmation}
            error={fieldErrors.passwordConfirmation}
            onChange={update('passwordConfirmation')}
            type={showPassword ? 'text' : 'password'}
            autoComplete="new-password"
            autoCorrect="off"
            autoCapitalize="none"
            spellCheck={false}
          />
        ) : null}
        {formError ? (
          <p role="alert" style={{ margin: 0, color: colors.danger }}>
            {formError}
          </p>
        ) : null}
        <button
          type="submit"
          disabled={submitting}
          style={{
            height: 52,
            border: 'none',
            borderRadius: radius.control,
            background: colors.brand,
            color: colors.text,
            fontFamily: fonts.bold,
            fontSize: 16,
            cursor: submitting ? 'default' : 'pointer',
            opacity: submitting ? 0.5 : 1,
          }}
        >
          {submitting
            ? signingUp
              ? LOGIN_TEXTS.submittingSignUp
              : LOGIN_TEXTS.submittingSignIn
            : signingUp
              ? LOGIN_TEXTS.submitSignUp
              : LOGIN_TEXTS.submitSignIn}
        </button>
        <Pressable
          onPress={switchMode}
          style={{ minHeight: 48, color: colors.brandLight, fontFamily: fonts.bold, textAlign: 'center' }}
        >
          {signingUp ? LOGIN_TEXTS.switchToSignIn : LOGIN_TEXTS.switchToSignUp}
        </Pressable>
      </form>
    </Screen>
  );
}
